/*
 * Tests bundle_of and install_bundle. bundle_of accepts only an absolute path to the executable in
 * a Nimbrel.app bundle's Contents/MacOS folder. install_bundle unpacks a gzip tar package beside
 * that bundle and swaps it in. The InstallBundle fixture lays out an old bundle under a temporary
 * lib/nimbrel folder, and each test installs a package built with the tar fixture. It then checks
 * the executable's text and mode and which names remain in the parent folder. Failure cases must
 * return install_failed and leave the old bundle as it was.
 */
#include "desktop_updates/install.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "desktop_updates/tar_fixture.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop_updates {
namespace {

namespace fs = std::filesystem;
using common::Code;

// Reads the whole file as bytes; a missing file yields an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An installed bundle under <temp>/lib/nimbrel, as the install tree lays it out.
class InstallBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = temp_.path() / "lib" / "nimbrel";
    fs::create_directories(parent_ / "Nimbrel.app" / "Contents" / "MacOS");
    std::ofstream(parent_ / "Nimbrel.app" / "Contents" / "MacOS" / "nimbrel-desktop") << "old";
    // Opened to 0755 so the child that drops to another user in the permission test can still
    // reach parent_.
    fs::permissions(temp_.path(), fs::perms(0755));
  }
  // Dereferenced without a check, since the layout SetUp makes is one that bundle_of accepts.
  BundleLocation location() const { return *bundle_of(parent_ / "Nimbrel.app/Contents/MacOS/nimbrel-desktop"); }
  fs::path executable() const { return parent_ / "Nimbrel.app/Contents/MacOS/nimbrel-desktop"; }
  std::vector<fs::path> parent_entries() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(parent_)) names.push_back(entry.path().filename());
    return names;
  }
  static std::vector<std::uint8_t> package(std::string_view executable_text) {
    return fixture::gzip(fixture::Tar()
                             .folder("Nimbrel.app/")
                             .folder("Nimbrel.app/Contents/")
                             .file("Nimbrel.app/Contents/Info.plist", fixture::info_plist_xml("1.4.0"))
                             .folder("Nimbrel.app/Contents/MacOS/")
                             .file("Nimbrel.app/Contents/MacOS/nimbrel-desktop", executable_text, 0777)
                             .finished());
  }

  testing::TempDir temp_;
  fs::path parent_;
};

TEST(BundleOf, TakesOnlyTheBundlesExecutable) {
  auto found = bundle_of("/opt/x/Nimbrel.app/Contents/MacOS/nimbrel-desktop");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bundle, "/opt/x/Nimbrel.app");
  // Rejected are a path outside any bundle, a bundle of another name, an executable outside MacOS,
  // a relative path, and Contents with no bundle folder above it.
  for (const char* path : {"/opt/x/build/src/app/nimbrel", "/opt/x/Other.app/Contents/MacOS/nimbrel-desktop",
                           "/opt/x/Nimbrel.app/Contents/bin/nimbrel-desktop", "Nimbrel.app/Contents/MacOS/nimbrel-desktop",
                           "/Contents/MacOS/nimbrel-desktop"}) {
    EXPECT_EQ(bundle_of(path).error(), Code::install_failed) << path;
  }
}

TEST_F(InstallBundle, SwapsTheNewBundleInAndLeavesNothingBehind) {
  ASSERT_TRUE(install_bundle(package("new"), location()));
  EXPECT_EQ(read_file(executable()), "new");
  // Packed with mode 0777 but expected as 0755, so the archive's mode bits are not applied as they
  // stand.
  EXPECT_EQ(fs::status(executable()).permissions(), fs::perms(0755));
  EXPECT_TRUE(fs::exists(parent_ / "Nimbrel.app/Contents/Info.plist"));
  // Only the bundle remains: no staging folder or copy of the old bundle is left beside it.
  EXPECT_EQ(parent_entries(), std::vector<fs::path>{"Nimbrel.app"});
}

TEST_F(InstallBundle, AnInterruptedInstallsLeftoversGoWithTheNextInstall) {
  // Leftovers named with the ".Nimbrel.app.new-" prefix (a folder and a half-written file) must be
  // removed, while the unrelated notes.txt must stay.
  fs::create_directories(parent_ / ".Nimbrel.app.new-0d2c9d1e-0000-4000-8000-000000000000" / "Nimbrel.app" / "Contents");
  std::ofstream(parent_ / ".Nimbrel.app.new-half") << "cut short";
  std::ofstream(parent_ / "notes.txt") << "not ours to remove";
  ASSERT_TRUE(install_bundle(package("new"), location()));
  auto entries = parent_entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<fs::path>{"Nimbrel.app", "notes.txt"}));
}

TEST_F(InstallBundle, APackageThatCannotBeUnpackedLeavesTheInstalledBundle) {
  auto broken = package("new");
  // Cutting the gzip stream in half makes unpacking fail partway; the old executable must still
  // read "old" and no staging entry may remain.
  broken.resize(broken.size() / 2);
  EXPECT_EQ(install_bundle(broken, location()).error(), Code::install_failed);
  EXPECT_EQ(read_file(executable()), "old");
  EXPECT_EQ(parent_entries(), std::vector<fs::path>{"Nimbrel.app"});
}

// install_bundle only replaces an existing bundle: with none present it fails and creates nothing.
TEST_F(InstallBundle, AMissingBundleIsNotCreated) {
  fs::remove_all(parent_ / "Nimbrel.app");
  EXPECT_EQ(install_bundle(package("new"), location()).error(), Code::install_failed);
  EXPECT_TRUE(parent_entries().empty());
}

// Without the right to write beside the bundle the install fails and asks for nothing more. Run
// in a child as an unprivileged user, since root may write anywhere.
TEST_F(InstallBundle, AnUnwritableLocationFailsAndLeavesTheInstalledBundle) {
  // Read and execute only, so nothing can be created beside the bundle.
  fs::permissions(parent_, fs::perms(0555));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // When run as root, the child first drops to group and user 65534. Exit 3 means the drop
    // failed, 2 a wrong error code, 0 an unexpected success and 1 the expected install_failed.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    auto installed = install_bundle(package("new"), location());
    _exit(installed ? 0 : installed.error() == Code::install_failed ? 1 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Write access is restored before the checks so the tree can be read and later removed.
  fs::permissions(parent_, fs::perms(0755));
  EXPECT_EQ(read_file(executable()), "old");
  EXPECT_EQ(parent_entries(), std::vector<fs::path>{"Nimbrel.app"});
}

}  // namespace
}  // namespace nimbrel::desktop_updates
