#include "common/ticker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/eventually.hpp"

namespace nimbrel::common {
namespace {

using namespace std::chrono_literals;

using testing::eventually;

// The second tick throws: one line names the ticker, `failed` runs once, and the ticks go on.
TEST(Ticker, AThrowingTickIsReportedOnceAndTheTicksGoOn) {
  std::atomic<int> ticks{0};
  std::atomic<int> failures{0};
  std::atomic<int> ticks_at_failure{0};
  ::testing::internal::CaptureStderr();
  auto ticker = Ticker::start(
      "probe", 1ms,
      [&] {
        if (++ticks == 2) throw std::runtime_error("injected");
      },
      [&] {
        ticks_at_failure = ticks.load();
        ++failures;
      });
  ASSERT_TRUE(ticker.ok());
  EXPECT_TRUE(eventually([&] { return ticks.load() >= 5; }));
  (*ticker)->stop();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "probe: a tick failed: injected\n");
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(ticks_at_failure.load(), 2);
}

TEST(Ticker, AnythingThrownIsReportedToo) {
  std::atomic<int> failures{0};
  ::testing::internal::CaptureStderr();
  auto ticker = Ticker::start(
      "probe", 1ms, [] { throw 7; }, [&] { ++failures; });
  ASSERT_TRUE(ticker.ok());
  EXPECT_TRUE(eventually([&] { return failures.load() >= 1; }));
  ticker->reset();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), "probe: a tick failed with an unknown exception\n");
}

// Stopping waits for the thread: no tick runs after stop() returned.
TEST(Ticker, NoTickAfterStop) {
  std::atomic<int> ticks{0};
  auto ticker = Ticker::start(
      "probe", 1ms, [&] { ++ticks; }, [] {});
  ASSERT_TRUE(ticker.ok());
  EXPECT_TRUE(eventually([&] { return ticks.load() >= 2; }));
  (*ticker)->stop();
  const int stopped_at = ticks.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), stopped_at);
  (*ticker)->stop();
}

// A tick that drops the last owner of its own ticker: the thread cannot wait for itself, so it ends
// after that tick, without another one and without ending the process.
TEST(Ticker, ReleasedFromItsOwnTickItEndsAfterThatTick) {
  std::atomic<bool> held_ready{false};
  std::atomic<int> ticks{0};
  std::atomic<bool> thread_ended{false};
  std::unique_ptr<Ticker> held;
  auto ticker = Ticker::start(
      "probe", 1ms,
      // `alive` goes with the thread's own copy of the tick, at the end of the thread.
      [&, alive = std::shared_ptr<void>(nullptr, [&thread_ended](void*) { thread_ended = true; })] {
        if (!held_ready.load()) return;
        if (++ticks == 1) held.reset();
      },
      [] {});
  ASSERT_TRUE(ticker.ok());
  held = std::move(*ticker);
  held_ready = true;
  EXPECT_TRUE(eventually([&] { return thread_ended.load(); }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), 1);
}

}  // namespace
}  // namespace nimbrel::common
