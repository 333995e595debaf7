#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/uuid.hpp"

namespace nimbrel::common {
namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // an error, or a write that accepts nothing
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = sync(fd);
  return ::close(fd) == 0 && synced;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const std::filesystem::path folder = target.parent_path();
  if (!target.has_filename() || folder.empty()) return fail("the target names no file in a folder");
  const std::filesystem::path temporary = folder / (".nimbrel-" + random_uuid_v4());

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail("cannot create a temporary file beside the target");

  const auto abandon = [&](const char* reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return fail(reason);
  };
  if (!write_all(fd, bytes)) return abandon("cannot write the temporary file");
  if (!sync(fd)) return abandon("cannot flush the temporary file");
  // A close error can report a lost write; it must fail before the target is replaced.
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot close the temporary file");
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon("cannot move the file over the target");

  if (!sync_folder(folder)) return fail("cannot flush the target's folder");
  return {};
}

}  // namespace nimbrel::common
