#include "desktop_updates/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "common/uuid.hpp"
#include "desktop_updates/bundle_extract.hpp"

namespace nimbrel::desktop_updates {
namespace {

namespace fs = std::filesystem;
using common::Code;

constexpr const char* kBundleName = "Nimbrel.app";

bool flush(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

// Removes the staging folder whatever happened; an error leaves at worst a hidden folder behind.
class Staging {
 public:
  explicit Staging(fs::path path) : path_(std::move(path)) {}
  ~Staging() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string staging_prefix() { return std::string(".") + kBundleName + ".new-"; }

// An install killed half-way leaves its staging folder behind; only one install runs at a time,
// so every such folder beside the bundle is a leftover.
void remove_stale_staging(const fs::path& parent) {
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(staging_prefix()) || it->is_symlink(error)) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace

common::Result<BundleLocation, Code> bundle_of(const fs::path& executable) {
  const fs::path macos = executable.parent_path();
  const fs::path contents = macos.parent_path();
  const fs::path bundle = contents.parent_path();
  if (!executable.is_absolute() || executable.filename() != "nimbrel-desktop" || macos.filename() != "MacOS" ||
      contents.filename() != "Contents" || bundle.filename() != kBundleName) {
    return common::fail(Code::install_failed);
  }
  return BundleLocation{.bundle = bundle, .executable = executable};
}

common::Result<BundleLocation, Code> running_bundle() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return common::fail(Code::install_failed);
  return bundle_of(executable);
}

common::Result<void, Code> install_bundle(std::span<const std::uint8_t> package, const BundleLocation& location) {
  const fs::path parent = location.bundle.parent_path();
  std::error_code error;
  if (!fs::is_directory(location.bundle, error)) return common::fail(Code::install_failed);
  remove_stale_staging(parent);
  // A folder of our own beside the bundle: same file system, so the exchange is one rename.
  const fs::path staging_path = parent / (staging_prefix() + common::random_uuid_v4());
  if (::mkdir(staging_path.c_str(), 0700) != 0) return common::fail(Code::install_failed);
  Staging staging(staging_path);

  // The extractor has flushed every file and folder it wrote, the staging folder last.
  if (!extract_update_bundle(package, staging.path())) return common::fail(Code::install_failed);
  const fs::path fresh = staging.path() / kBundleName;
  if (!fs::is_directory(fresh, error)) return common::fail(Code::install_failed);
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, location.bundle.c_str(), RENAME_EXCHANGE) != 0) {
    return common::fail(Code::install_failed);
  }
  // The new bundle is in place; the old one now sits in the staging folder, which goes with it.
  flush(parent);
  return {};
}

common::Result<fs::path, Code> install_over_running_bundle(std::span<const std::uint8_t> package) {
  auto location = running_bundle();
  if (!location) return common::fail(location.error());
  if (auto installed = install_bundle(package, *location); !installed) return common::fail(installed.error());
  return location->executable;
}

}  // namespace nimbrel::desktop_updates
