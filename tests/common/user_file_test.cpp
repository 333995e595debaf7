#include "common/user_file.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::common {
namespace {

namespace fs = std::filesystem;

TEST(UserFile, ReadsARegularFileUpToTheLimit) {
  testing::TempDir dir;
  const std::string bytes("{\"a\":1}\0tail", 12);
  testing::put_file(dir.path() / "exact", bytes);
  testing::put_file(dir.path() / "empty", "");
  const auto exact = read_user_file(dir.path() / "exact", bytes.size());
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(std::string_view(*exact), bytes);
  const auto empty = read_user_file(dir.path() / "empty", 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST(UserFile, OneBytePastTheLimitIsTooLarge) {
  testing::TempDir dir;
  testing::put_file(dir.path() / "over", std::string(200'001, 'x'));
  const auto over = read_user_file(dir.path() / "over", 200'000);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), ReadFailure::too_large);
  EXPECT_TRUE(read_user_file(dir.path() / "over", 200'001).ok());
}

TEST(UserFile, FollowsASymbolicLinkToARegularFile) {
  testing::TempDir dir;
  testing::put_file(dir.path() / "real", "text");
  fs::create_symlink("real", dir.path() / "link");
  const auto read = read_user_file(dir.path() / "link", 100);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, "text");
}

// A FIFO with no writer would block a plain open for ever; it answers at once instead.
TEST(UserFile, RefusesEverythingButARegularFile) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "fifo", dir.path() / "link-to-fifo");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir.path() / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  for (const fs::path& path : {dir.path() / "fifo", dir.path() / "link-to-fifo", dir.path() / "folder",
                               fs::path("/dev/null"), fs::path("/dev/zero")}) {
    const auto read = read_user_file(path, 100);
    ASSERT_FALSE(read.ok()) << path;
    EXPECT_EQ(read.error(), ReadFailure::not_regular) << path;
  }
  // A socket cannot be opened at all.
  const auto socket_read = read_user_file(socket_path, 100);
  ::close(sock);
  ASSERT_FALSE(socket_read.ok());
  EXPECT_EQ(socket_read.error(), ReadFailure::cannot_open);
}

TEST(UserFile, AMissingFileCannotBeOpened) {
  testing::TempDir dir;
  const auto read = read_user_file(dir.path() / "missing", 100);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), ReadFailure::cannot_open);
}

}  // namespace
}  // namespace nimbrel::common
