#include "private_logging/watchdog.hpp"

#include <gtest/gtest.h>

#include "private_logging/tracker_app.hpp"

namespace nimbrel::private_logging::testing {
namespace {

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
  auto running = private_logging::Watchdog::start(fake.app, tracker);
  ASSERT_TRUE(running.ok());
  (*running)->stop();
  (*running)->stop();
  running->reset();
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
