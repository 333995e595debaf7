// How often the install flushes each file: this binary defines fsync itself, so the install's
// calls come here (and on to the kernel) instead of going to the C library.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "desktop_updates/install.hpp"
#include "desktop_updates/tar_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool counting = false;
std::map<FileId, int> flushes;

FileId id_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino};
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat status {};
  if (counting && ::fstat(fd, &status) == 0) ++flushes[{status.st_dev, status.st_ino}];
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace nimbrel::desktop_updates {
namespace {

namespace fs = std::filesystem;

// Each file and folder of the new bundle reaches the device once, before the exchange makes it
// the installed one; the folder holding the bundle is flushed after the exchange.
TEST(InstallFlushes, EveryFileAndFolderOnce) {
  testing::TempDir temp;
  const fs::path parent = temp.path() / "nimbrel";
  fs::create_directories(parent / "Nimbrel.app/Contents/MacOS");
  std::ofstream(parent / "Nimbrel.app/Contents/MacOS/nimbrel-desktop") << "old";
  const auto package = fixture::gzip(fixture::bundle(fixture::info_plist_xml("1.4.0"))
                                         .file("Nimbrel.app/Contents/Resources/deep/icon.png", "png")
                                         .finished());
  const auto location = bundle_of(parent / "Nimbrel.app/Contents/MacOS/nimbrel-desktop");
  ASSERT_TRUE(location);

  flushes.clear();
  counting = true;
  const auto installed = install_bundle(package, *location);
  counting = false;
  ASSERT_TRUE(installed);

  std::vector<fs::path> written{parent / "Nimbrel.app"};
  for (const auto& entry : fs::recursive_directory_iterator(parent / "Nimbrel.app")) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 8u);  // the bundle, 4 folders below it and 3 files
  for (const auto& path : written) EXPECT_EQ(flushes[id_of(path)], 1) << path;
  EXPECT_EQ(flushes[id_of(parent)], 1);
}

}  // namespace
}  // namespace nimbrel::desktop_updates
