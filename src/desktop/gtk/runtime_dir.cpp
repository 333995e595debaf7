#include "desktop/gtk/runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace nimbrel::desktop::gtk {
namespace {

// The lock, the socket and the tray icon are trusted only in a real directory (not a link) owned
// by this user and closed to everyone else.
bool private_folder(const std::filesystem::path& dir) {
  struct stat info {};
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

common::Result<std::filesystem::path> runtime_dir() {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value != nullptr && value[0] == '/') {
    if (private_folder(value)) return std::filesystem::path(value);
  }
  const std::filesystem::path dir = "/tmp/nimbrel-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return common::fail("cannot create runtime folder " + dir.string());
  }
  if (!private_folder(dir)) {
    return common::fail("runtime folder " + dir.string() + " is not a private folder of this user");
  }
  return dir;
}

}  // namespace nimbrel::desktop::gtk
