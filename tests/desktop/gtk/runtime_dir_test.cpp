/*
 * Checks that runtime_dir returns XDG_RUNTIME_DIR when it names a directory with mode 0700, and
 * otherwise falls back to a folder under /tmp named with the real user id. A folder open to
 * everyone, one open to its group, a symbolic link even to a private folder, and a missing path
 * all take the fallback.
 */
#include "desktop/gtk/runtime_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop::gtk {
namespace {

const std::filesystem::path kFallback = "/tmp/nimbrel-" + std::to_string(getuid());

TEST(RuntimeDir, TakesAPrivateRuntimeFolder) {
  testing::TempDir dir;
  // The test sets mode 0700 itself rather than relying on the mode TempDir creates.
  chmod(dir.path().c_str(), 0700);
  testing::ScopedEnv env("XDG_RUNTIME_DIR", dir.path().string());
  auto found = runtime_dir();
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, dir.path());
}

TEST(RuntimeDir, FallsBackWhenTheRuntimeFolderIsNotPrivate) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "private");
  chmod((dir.path() / "private").c_str(), 0700);
  std::filesystem::create_directory_symlink(dir.path() / "private", dir.path() / "link");
  std::filesystem::create_directory(dir.path() / "open");
  chmod((dir.path() / "open").c_str(), 0777);
  std::filesystem::create_directory(dir.path() / "group");
  chmod((dir.path() / "group").c_str(), 0750);
  for (const char* name : {"open", "group", "link", "missing"}) {
    testing::ScopedEnv env("XDG_RUNTIME_DIR", (dir.path() / name).string());
    auto found = runtime_dir();
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(*found, kFallback) << name;
  }
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
