#include "lib/run.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::lib {
namespace {

struct RecordingFramework : desktop::Framework {
  common::Status build(desktop::Context) override { return {}; }
  int run_event_loop() override { return 0; }
};

TEST(Run, RegistersTheSixPluginsInOrderAndEveryHandler) {
  RecordingFramework recording;
  configure(recording, {.scheme = "nimbrel", .http_alias = ""});
  const auto& framework = recording.registered();
  ASSERT_EQ(framework.plugins.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<desktop::SingleInstancePlugin>(framework.plugins[0]));
  ASSERT_TRUE(std::holds_alternative<desktop::NavigationPlugin>(framework.plugins[1]));
  EXPECT_TRUE(std::holds_alternative<desktop::NotificationPlugin>(framework.plugins[2]));
  EXPECT_TRUE(std::holds_alternative<desktop::OpenerPlugin>(framework.plugins[3]));
  EXPECT_TRUE(std::holds_alternative<desktop::AutostartPlugin>(framework.plugins[4]));
  EXPECT_TRUE(std::holds_alternative<desktop::UpdaterPlugin>(framework.plugins[5]));

  const auto& navigation = std::get<desktop::NavigationPlugin>(framework.plugins[1]);
  EXPECT_EQ(navigation.name, "local-navigation");
  EXPECT_TRUE(navigation.allow_navigation("nimbrel://localhost/index.html"));
  EXPECT_FALSE(navigation.allow_navigation("https://example.org/"));

  EXPECT_TRUE(framework.invoke && framework.setup && framework.page_load && framework.window_event);
}

// A quit while a request is still running: the loop returns while a thread waits inside its
// request. The process ends with the loop's status and its buffered output written, and runs no
// static destructor or atexit handler, which that request might meet half torn down.
struct QuitDuringRequest : desktop::Framework {
  common::Status build(desktop::Context) override { return {}; }
  int run_event_loop() override {
    std::atexit([] { std::fputs(" and the atexit handlers ran", stderr); });
    std::thread([] {
      std::promise<void> never;
      never.get_future().wait();
    }).detach();
    std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
    std::fputs("buffered output", stderr);
    return 7;
  }
};

TEST(RunDeathTest, AQuitDuringARequestEndsWithTheStatusAndFlushedOutputWithoutExitHandlers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QuitDuringRequest framework;
  EXPECT_EXIT(run(framework), ::testing::ExitedWithCode(7), "^buffered output$");
}

}  // namespace
}  // namespace nimbrel::lib
