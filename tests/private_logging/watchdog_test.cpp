#include "private_logging/watchdog.hpp"

#include <gtest/gtest.h>

#include "fakes/eventually.hpp"
#include "private_logging/tracker_app.hpp"

namespace nimbrel::private_logging::testing {
namespace {

using nimbrel::testing::eventually;

class Watchdog : public TrackerApp {
 protected:
  // One tick one second after the previous one, the wall clock moved by `wall_step`.
  void tick(std::int64_t wall_step = 1000) {
    fake.system.uptime += 1000;
    fake.system.wall_ms += wall_step;
    watchdog_tick(fake.app, *tracker);
  }
  std::size_t invalidations() { return fake.events.sent.size(); }
};

TEST_F(Watchdog, ABackwardWallClockStepLocksExactlyOnceWhileALeaseIsHeld) {
  enrolled();
  ASSERT_TRUE(lease_held());
  const auto generation = tracker->generation.load();
  tick();
  EXPECT_TRUE(lease_held());
  tick(-1);
  EXPECT_FALSE(lease_held());
  EXPECT_EQ(tracker->generation.load(), generation + 1);
  ASSERT_EQ(invalidations(), 1u);
  EXPECT_EQ(fake.events.sent[0].event, "logging-invalidated");
  EXPECT_TRUE(fake.events.sent[0].payload.is_null());
  tick(-1);  // nothing left to lock
  tick();
  EXPECT_EQ(invalidations(), 1u);
  EXPECT_EQ(tracker->generation.load(), generation + 1);
  EXPECT_EQ(state(), "locked");
}

TEST_F(Watchdog, AForwardStepLocksOnlyBeyondFifteenSeconds) {
  enrolled();
  tick(15'000);
  EXPECT_TRUE(lease_held());
  tick(15'001);
  EXPECT_FALSE(lease_held());
  EXPECT_EQ(invalidations(), 1u);
}

TEST_F(Watchdog, WithoutALeaseItOnlyKeepsTheReadings) {
  fake.system.wall_ms -= 60'000;
  fake.system.uptime += 3'600'000;  // a long sleep
  watchdog_tick(fake.app, *tracker);
  EXPECT_EQ(invalidations(), 0u);
  // Unlocking right after does not lock at once: the last tick is fresh.
  enrolled();
  tick();
  EXPECT_TRUE(lease_held());
}

TEST_F(Watchdog, APoisonedLockSkipsTheTick) {
  enrolled();
  tracker->state.poison();
  tick(-1);
  EXPECT_EQ(invalidations(), 0u);
}

TEST_F(Watchdog, TheThreadStopsWhenAsked) {
  auto running = start_watchdog(fake.app, tracker);
  ASSERT_TRUE(running.ok());
  (*running)->stop();
  (*running)->stop();
  running->reset();
}

// A tick that throws (here while it holds the tracker's lock, which stays poisoned) leaves one
// line, invalidates the tracker and drops its session all the same.
TEST_F(Watchdog, AFailedTickIsReportedOnceAndLocksTheTracker) {
  enrolled();
  const auto generation = tracker->generation.load();
  fake.system.failing_reads = 1;
  ::testing::internal::CaptureStderr();
  auto running = start_watchdog(fake.app, tracker);
  ASSERT_TRUE(running.ok());
  const auto session_gone = [this] {
    bool gone = false;
    tracker->state.discard([&](const auto& vault) { gone = vault && !vault->session && !vault->lease; });
    return gone;
  };
  EXPECT_TRUE(eventually(session_gone));
  EXPECT_EQ(tracker->generation.load(), generation + 1);
  {
    std::lock_guard lock(fake.events.mutex);
    ASSERT_EQ(fake.events.sent.size(), 1u);
    EXPECT_EQ(fake.events.sent[0].event, "logging-invalidated");
  }
  EXPECT_TRUE(tracker->state.poisoned());
  (*running)->stop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tracker watchdog: a tick failed: injected fault\n");
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
