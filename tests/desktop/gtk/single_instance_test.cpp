#include "desktop/gtk/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>

#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop::gtk {
namespace {

TEST(LaunchMessage, RoundTripsFolderAndArguments) {
  for (const SecondLaunch& launch : {SecondLaunch{{}, "/home/u"}, SecondLaunch{{"--flag", "", "with space"}, ""},
                                     SecondLaunch{{"\xff\xfe"}, "/tmp/ü"}}) {
    auto decoded = decode_launch(encode_launch(launch));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cwd, launch.cwd);
    EXPECT_EQ(decoded->args, launch.args);
  }
}

TEST(LaunchMessage, RefusesATruncatedMessage) {
  EXPECT_FALSE(decode_launch(""));
  EXPECT_FALSE(decode_launch(std::string_view("/home\0--fl", 10)));
}

TEST(LaunchMessage, LeavesOutTheArgumentsThatPassTheLimit) {
  const std::string big(40 * 1024, 'a');
  auto decoded = decode_launch(encode_launch({.args = {"--x", big, "--y", big}, .cwd = "/home/u"}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->cwd, "/home/u");
  EXPECT_EQ(decoded->args, (std::vector<std::string>{"--x", big, "--y"}));
}

class SingleInstance : public ::testing::Test {
 protected:
  common::Result<InstanceRole> claim(const SecondLaunch& launch = {}) {
    return claim_instance(dir_.path(), "app.test", launch);
  }

  // Runs a second launch beside the main loop (it blocks until the first has answered) and
  // answers what it found and what the first instance received.
  std::pair<Forwarded, SecondLaunch> hand_over(InstanceGuard& guard, const SecondLaunch& launch) {
    std::optional<SecondLaunch> received;
    guard.listen([&](SecondLaunch got) { received = std::move(got); });
    auto second = std::async(std::launch::async, [&] { return claim(launch); });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      g_main_context_iteration(nullptr, FALSE);
    }
    auto role = second.get();
    EXPECT_TRUE(role && std::holds_alternative<Forwarded>(*role));
    return {role && std::holds_alternative<Forwarded>(*role) ? std::get<Forwarded>(*role) : Forwarded{},
            received.value_or(SecondLaunch{})};
  }

  // A client that connects and then sends nothing; without blocking once the backlog is full.
  int idle_connection() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir_.path() / "app.test.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    return fd;
  }

  testing::TempDir dir_;
};

TEST_F(SingleInstance, IdleConnectionsDoNotKeepALaunchOut) {
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = *std::get<std::unique_ptr<InstanceGuard>>(*first);
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(idle_connection());
  auto [forwarded, received] = hand_over(guard, {.args = {"--after-idle"}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(received.args, (std::vector<std::string>{"--after-idle"}));
  for (int fd : idle) close(fd);
}

TEST_F(SingleInstance, AnOversizedLaunchIsHandedOverWithWhatFits) {
  auto first = claim();
  ASSERT_TRUE(first);
  const std::string big(70 * 1024, 'a');
  auto [forwarded, received] =
      hand_over(*std::get<std::unique_ptr<InstanceGuard>>(*first), {.args = {"--x", big}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(received.cwd, "/w");
  EXPECT_EQ(received.args, (std::vector<std::string>{"--x"}));
}

TEST_F(SingleInstance, ALaterLaunchIsHandedToTheFirst) {
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(*first);
  std::optional<SecondLaunch> received;
  guard->listen([&](SecondLaunch launch) { received = std::move(launch); });

  // The second launch blocks until the first has read it, so it runs beside the main loop.
  auto second = std::async(std::launch::async, [&] { return claim({.args = {"--x", "y"}, .cwd = "/somewhere"}); });
  while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || !received) {
    g_main_context_iteration(nullptr, FALSE);
  }
  auto role = second.get();
  ASSERT_TRUE(role);
  ASSERT_TRUE(std::holds_alternative<Forwarded>(*role));
  EXPECT_TRUE(std::get<Forwarded>(*role).delivered);
  EXPECT_EQ(received->args, (std::vector<std::string>{"--x", "y"}));
  EXPECT_EQ(received->cwd, "/somewhere");
}

TEST_F(SingleInstance, AStaleSocketDoesNotStopTheFirstInstance) {
  std::ofstream(dir_.path() / "app.test.sock") << "left by a crashed run";
  auto first = claim();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(*first));
}

TEST_F(SingleInstance, ReleasingHandsTheRoleOn) {
  {
    auto first = claim();
    ASSERT_TRUE(first);
    std::get<std::unique_ptr<InstanceGuard>>(*first)->release();
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "app.test.sock"));
  }
  auto next = claim();
  ASSERT_TRUE(next);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(*next));
}

TEST_F(SingleInstance, RefusesASocketPathTooLongForUnixSockets) {
  EXPECT_FALSE(claim_instance(dir_.path() / std::string(120, 'd'), "app.test", {}));
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
