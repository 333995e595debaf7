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

TEST_F(AtomicFile, CreatesTheFileWithExactlyTheBytesAndTheAskedMode) {
  const fs::path target = folder_ / "backup.json";
  const std::string bytes("{\n  \"a\": 1\n}\0tail", 16);
  const mode_t umask_before = ::umask(022);
  ASSERT_TRUE(write_file_atomically(target, bytes).ok());
  ASSERT_TRUE(write_file_atomically(folder_ / "private.bin", bytes, 0600).ok());
  ::umask(umask_before);
  EXPECT_EQ(testing::file_bytes(target), bytes);
  EXPECT_EQ(names(), (std::vector<std::string>{"backup.json", "private.bin"}));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((folder_ / "private.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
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

TEST_F(AtomicFile, AFailedRenameLeavesNoTemporary) {
  const fs::path target = folder_ / "taken";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(write_file_atomically(target, "bytes").ok());
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(names(), std::vector<std::string>{"taken"});
}

TEST_F(AtomicFile, RefusesTargetsWithoutAFolder) {
  EXPECT_FALSE(write_file_atomically(folder_ / "missing" / "backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically("backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically(folder_ / "", "bytes").ok());
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace nimbrel::common
