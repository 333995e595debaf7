/*
 * Creates the application's folders and files owner-only; each helper answers true only when
 * creation and the mode change both succeeded.
 */
#include "common/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace nimbrel::common {

bool prepare_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return !error && ::chmod(folder.c_str(), 0700) == 0;
}

bool prepare_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                          0600);
  if (fd < 0) return false;
  struct stat info {};
  // O_NONBLOCK keeps the open from waiting on a FIFO in the file's place, which S_ISREG then
  // refuses; fchmod acts on the descriptor already checked.
  const bool narrowed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0;
  return ::close(fd) == 0 && narrowed;
}

}  // namespace nimbrel::common
