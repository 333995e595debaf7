#include "common/user_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nimbrel::common {
namespace {

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<SecureString, ReadFailure> read_user_file(const std::filesystem::path& path, std::size_t limit) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return fail(ReadFailure::cannot_open);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(ReadFailure::cannot_open);
  if (!S_ISREG(info.st_mode)) return fail(ReadFailure::not_regular);

  // The size may change while reading, so the read itself stops one byte past the limit; the
  // buffer grows with what arrives rather than with the limit.
  const std::size_t wanted = limit + 1;
  SecureString bytes;
  std::size_t filled = 0;
  while (filled < wanted) {
    if (filled == bytes.size()) bytes.resize(std::min(wanted, std::max<std::size_t>(2 * filled, 64 * 1024)));
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ReadFailure::cannot_read);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return fail(ReadFailure::too_large);
  bytes.resize(filled);
  return bytes;
}

}  // namespace nimbrel::common
