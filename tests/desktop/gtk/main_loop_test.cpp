#include "desktop/gtk/main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <future>

namespace nimbrel::desktop::gtk {
namespace {

void drain_main_context() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(MainLoop, APostNeverRunsInlineOnTheMainThread) {
  ASSERT_TRUE(on_main_thread());
  bool ran = false;
  ASSERT_TRUE(post_to_main([&] { ran = true; }));
  EXPECT_FALSE(ran);  // a caller holding a lock is not re-entered
  drain_main_context();
  EXPECT_TRUE(ran);
}

TEST(MainLoop, AQueryFromAWorkerIsAnsweredByTheLoop) {
  auto answer = std::async(std::launch::async, [] {
    EXPECT_FALSE(on_main_thread());
    // A deadline far beyond any slow machine: this test is about who answers, not how fast.
    return call_on_main<int>([] { return on_main_thread() ? 42 : -1; }, std::chrono::minutes(5));
  });
  while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_EQ(answer.get(), 42);
}

TEST(MainLoop, AQueryTheLoopDoesNotServeTimesOutEmpty) {
  // The main thread is busy waiting here, as a blocked loop would be.
  auto answer = std::async(std::launch::async, [] {
    return call_on_main<int>([] { return 1; }, std::chrono::milliseconds(50));
  }).get();
  EXPECT_EQ(answer, std::nullopt);
  drain_main_context();  // the late call runs harmlessly
}

TEST(MainLoop, AQueryOnTheMainThreadRunsDirectly) { EXPECT_EQ(call_on_main<int>([] { return 7; }), 7); }

}  // namespace
}  // namespace nimbrel::desktop::gtk
