#include "common/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/files.hpp"

namespace nimbrel::common {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("nimbrel-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Restores the process's umask when the test ends.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

TEST_F(AtomicFile, ANewFileHasExactlyTheBytesAndIsPrivate) {
  const fs::path target = folder_ / "backup.json";
  const std::string bytes("{\n  \"a\": 1\n}\0tail", 16);
  const ScopedUmask umask(022);
  ASSERT_TRUE(write_file_atomically(target, bytes).ok());
  ASSERT_TRUE(write_file_atomically(folder_ / "shared.txt", bytes, 0666).ok());
  EXPECT_EQ(testing::file_bytes(target), bytes);
  EXPECT_EQ(names(), (std::vector<std::string>{"backup.json", "shared.txt"}));
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(folder_ / "shared.txt"), 0644u);
}

TEST_F(AtomicFile, AnExistingFileKeepsItsPermissions) {
  const ScopedUmask umask(022);
  for (const mode_t mode : {0600u, 0640u, 0444u}) {
    const fs::path target = folder_ / ("kept-" + std::to_string(mode));
    testing::put_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(write_file_atomically(target, "new", 0666).ok()) << mode;
    EXPECT_EQ(testing::file_bytes(target), "new");
    EXPECT_EQ(mode_of(target), mode);
  }
}

TEST_F(AtomicFile, ALinkStaysAndTheFileItNamesIsReplaced) {
  fs::create_directory(folder_ / "elsewhere");
  const fs::path real = folder_ / "elsewhere" / "backup.json";
  testing::put_file(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("elsewhere/backup.json", folder_ / "relative");
  fs::create_symlink(folder_ / "relative", folder_ / "chained");

  ASSERT_TRUE(write_file_atomically(folder_ / "chained", "new").ok());
  EXPECT_TRUE(fs::is_symlink(folder_ / "chained"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "relative"));
  EXPECT_EQ(testing::file_bytes(real), "new");
  EXPECT_EQ(mode_of(real), 0600u);
  EXPECT_EQ(names(), (std::vector<std::string>{"chained", "elsewhere", "relative"}));

  // A link to a file not there yet creates that file.
  fs::create_symlink("elsewhere/later.json", folder_ / "dangling");
  ASSERT_TRUE(write_file_atomically(folder_ / "dangling", "later").ok());
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling"));
  EXPECT_EQ(testing::file_bytes(folder_ / "elsewhere" / "later.json"), "later");
}

TEST_F(AtomicFile, RefusesTargetsThatAreNotRegularFiles) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder" / "inside");
  fs::create_symlink("/dev/null", folder_ / "device");
  fs::create_symlink("loop", folder_ / "loop");
  for (const char* name : {"fifo", "folder", "device", "loop"}) {
    EXPECT_FALSE(write_file_atomically(folder_ / name, "bytes").ok()) << name;
  }
  EXPECT_FALSE(write_file_atomically("/dev/null", "bytes").ok());
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "device"));
  EXPECT_EQ(names(), (std::vector<std::string>{"device", "fifo", "folder", "loop"}));
}

TEST_F(AtomicFile, ReplacesAnExistingFile) {
  const fs::path target = folder_ / "backup.json";
  testing::put_file(target, std::string(5000, 'o'));
  ASSERT_TRUE(write_file_atomically(target, "new").ok());
  EXPECT_EQ(testing::file_bytes(target), "new");
  ASSERT_TRUE(write_file_atomically(target, "").ok());
  EXPECT_EQ(testing::file_bytes(target), "");
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

TEST_F(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path target = folder_ / "backup.json";
  testing::put_file(target, "old backup");
  {
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(write_file_atomically(target, std::string(100'000, 'n')).ok());
  }
  EXPECT_EQ(testing::file_bytes(target), "old backup");
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

TEST_F(AtomicFile, RefusesTargetsWithoutAFolder) {
  EXPECT_FALSE(write_file_atomically(folder_ / "missing" / "backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically("backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically(folder_ / "", "bytes").ok());
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace nimbrel::common
