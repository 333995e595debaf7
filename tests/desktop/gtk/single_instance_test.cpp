#include "desktop/gtk/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>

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

class SingleInstance : public ::testing::Test {
 protected:
  common::Result<InstanceRole> claim(const SecondLaunch& launch = {}) {
    return claim_instance(dir_.path(), "app.test", launch);
  }
  testing::TempDir dir_;
};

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
  EXPECT_TRUE(std::holds_alternative<Forwarded>(*role));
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
