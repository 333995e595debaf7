#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Follows symbolic links from `target` to the path the write replaces: the first that is not a
// link, or does not exist yet.
Result<std::filesystem::path> resolve_links(std::filesystem::path target) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;
      return fail("cannot inspect the target");
    }
    if (!S_ISLNK(info.st_mode)) return target;
    if (hops == kMaxLinks) return fail("too many symbolic links");
    std::string named(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), named.data(), named.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= named.size()) return fail("cannot read the symbolic link");
    named.resize(static_cast<std::size_t>(length));
    target = target.parent_path() / named;  // an absolute name replaces the folder
  }
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& given, std::string_view bytes, mode_t new_mode) {
  if (!given.has_filename() || given.parent_path().empty()) return fail("the target names no file in a folder");
  const auto resolved = resolve_links(given);
  if (!resolved) return fail(resolved.error());
  const std::filesystem::path& target = *resolved;
  const std::filesystem::path folder = target.parent_path();
  if (!target.has_filename() || folder.empty()) return fail("the target names no file in a folder");

  // An existing file keeps its permission bits: a private file must not become readable by
  // others because it was saved again.
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return fail("cannot inspect the target");
  if (exists && !S_ISREG(existing.st_mode)) return fail("the target is not a regular file");

  const std::filesystem::path temporary = folder / (".nimbrel-" + random_uuid_v4());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, exists ? 0600 : new_mode);
  if (fd < 0) return fail("cannot create a temporary file beside the target");

  const auto abandon = [&](const char* reason) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return fail(reason);
  };
  if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0) return abandon("cannot keep the target's permissions");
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
