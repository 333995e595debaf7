/*
 * Exercises tick, which takes a schedule, the wall time and the system zone, removes due reminders
 * and returns the ones it announces. The tests expect an announcement only on a regular tick: the
 * last tick is non-zero and between 0 and 5000 ms back. The item must also be at most 2500 ms
 * late, with an id not yet fired. A system zone other than the stored one, or a clock going back,
 * empties the list and sets the last tick to 0, which makes the next tick irregular. Announced ids
 * join the fired set.
 */
#include "reminders/tick.hpp"

#include <gtest/gtest.h>

#include "schedule_fixtures.hpp"

namespace nimbrel::reminders {
namespace {

using Ids = std::vector<std::string>;

constexpr std::uint64_t kNow = 1'800'000'000'000;
constexpr const char* kZone = "Europe/Berlin";

// The stored zone is kZone, so tick sees a zone change only when a test passes another system
// zone.
ReminderSchedule schedule_with(std::vector<Reminder> items, std::uint64_t last_tick_ms) {
  ReminderSchedule schedule;
  schedule.items = std::move(items);
  schedule.zone = kZone;
  schedule.last_tick_ms = last_tick_ms;
  return schedule;
}

struct GapCase {
  std::uint64_t gap_ms;
  bool regular;
};

class TickGap : public ::testing::TestWithParam<GapCase> {};

// After a longer gap (the machine slept, the process was stopped) due reminders are dropped
// unannounced; reminders still ahead stay in either case.
TEST_P(TickGap, AnnouncesDueItemsOnlyOnARegularTick) {
  // "due" is 100 ms late, well inside the lateness limit, so only the gap decides whether it is
  // announced.
  auto schedule = schedule_with({reminder("due", kNow - 100), reminder("ahead", kNow + 1)}, kNow - GetParam().gap_ms);

  const auto announced = tick(schedule, kNow, kZone);

  EXPECT_EQ(ids_of(announced), GetParam().regular ? Ids{"due"} : Ids{});
  EXPECT_EQ(ids_of(schedule.items), Ids{"ahead"});
  EXPECT_EQ(schedule.last_tick_ms, kNow);
  EXPECT_EQ(schedule.fired.contains("due"), GetParam().regular);
}

// 5000 ms is the largest gap still counted as regular; 5001 is not.
INSTANTIATE_TEST_SUITE_P(Gaps, TickGap,
                         ::testing::Values(GapCase{1000, true}, GapCase{5000, true}, GapCase{5001, false},
                                           GapCase{3'600'000, false}),
                         [](const auto& info) { return "After" + std::to_string(info.param.gap_ms) + "Ms"; });

struct LatenessCase {
  std::uint64_t late_ms;
  bool announced;
};

class TickLateness : public ::testing::TestWithParam<LatenessCase> {};

TEST_P(TickLateness, AnnouncesAtMost2500MsLate) {
  // The previous tick is 1000 ms back, a regular gap, so only lateness decides.
  auto schedule = schedule_with({reminder("r", kNow - GetParam().late_ms)}, kNow - 1000);

  const auto announced = tick(schedule, kNow, kZone);

  EXPECT_EQ(ids_of(announced), GetParam().announced ? Ids{"r"} : Ids{});
  // The list is emptied in every case: an item that is too late is dropped, not kept.
  EXPECT_TRUE(schedule.items.empty());
  EXPECT_EQ(schedule.fired.contains("r"), GetParam().announced);
}

// 2500 ms late is still announced; 2501 is not.
INSTANTIATE_TEST_SUITE_P(Lateness, TickLateness,
                         ::testing::Values(LatenessCase{0, true}, LatenessCase{2500, true}, LatenessCase{2501, false}),
                         [](const auto& info) { return std::to_string(info.param.late_ms) + "MsLate"; });

TEST(Tick, FirstTickAfterAResetOnlyRecordsItsTime) {
  // A last tick of 0 marks a reset. "due" is removed without joining fired, and "next" stays.
  auto schedule = schedule_with({reminder("due", kNow - 10), reminder("next", kNow + 500)}, 0);

  EXPECT_TRUE(tick(schedule, kNow, kZone).empty());
  EXPECT_EQ(ids_of(schedule.items), Ids{"next"});
  EXPECT_FALSE(schedule.fired.contains("due"));
  EXPECT_EQ(schedule.last_tick_ms, kNow);

  // The tick after it is regular again.
  EXPECT_EQ(ids_of(tick(schedule, kNow + 1000, kZone)), Ids{"next"});
}

// A clock that reads near 1970 (0 before it) is no reason to count the first tick as regular.
TEST(Tick, FirstTickNearTheEpochIsNotRegular) {
  ReminderSchedule schedule;
  schedule.items = {reminder("due", 1000)};
  // The item is 2000 ms late and the gap from 0 is 3000 ms, both inside the limits, so only the
  // zero last tick keeps it silent.
  EXPECT_TRUE(tick(schedule, 3000, "").empty());
  EXPECT_TRUE(schedule.items.empty());
}

// A list accepted 800 ms before a tick counts as the previous tick.
TEST(Tick, ItemDueSoonAfterAnAcceptedListFiresOnTheFirstTick) {
  // 800 ms gap and 300 ms lateness, both inside the limits.
  auto schedule = schedule_with({reminder("r", kNow - 300)}, kNow - 800);
  EXPECT_EQ(ids_of(tick(schedule, kNow, kZone)), Ids{"r"});
}

TEST(Tick, ZoneChangeDropsTheListAndKeepsZoneAndFired) {
  // An empty name and a lowercased name both count as a change, so the zones are compared exactly.
  for (const char* system_zone : {"Asia/Tokyo", "", "europe/berlin"}) {
    auto schedule = schedule_with({reminder("due", kNow - 10), reminder("ahead", kNow + 60'000)}, kNow - 1000);
    schedule.fired = {"old"};

    EXPECT_TRUE(tick(schedule, kNow, system_zone).empty()) << system_zone;
    EXPECT_TRUE(schedule.items.empty()) << system_zone;
    EXPECT_EQ(schedule.last_tick_ms, 0u) << system_zone;
    // The stored zone stays the page's and is not replaced by the system's.
    EXPECT_EQ(schedule.zone, kZone) << system_zone;
    EXPECT_EQ(schedule.fired, (std::unordered_set<std::string>{"old"})) << system_zone;
  }
}

TEST(Tick, DropsTheListOnEveryTickUntilTheZonesAgree) {
  auto schedule = schedule_with({}, kNow - 1000);
  ASSERT_TRUE(tick(schedule, kNow, "Asia/Tokyo").empty());
  // The page, not yet aware of the change, sends a list for the old zone.
  schedule.items = {reminder("later", kNow + 1500)};
  schedule.last_tick_ms = kNow + 500;

  EXPECT_TRUE(tick(schedule, kNow + 1000, "Asia/Tokyo").empty());
  EXPECT_TRUE(schedule.items.empty());
  EXPECT_EQ(schedule.last_tick_ms, 0u);
}

TEST(Tick, ClockGoingBackOneMillisecondDropsTheList) {
  // The last tick is kNow and this tick is kNow - 1, one millisecond back.
  auto schedule = schedule_with({reminder("due", kNow - 1), reminder("ahead", kNow + 1000)}, kNow);

  EXPECT_TRUE(tick(schedule, kNow - 1, kZone).empty());
  EXPECT_TRUE(schedule.items.empty());
  EXPECT_EQ(schedule.last_tick_ms, 0u);

  // With the last tick at 0 the next tick is not regular: a due item is dropped unannounced.
  schedule.items = {reminder("again", kNow - 500)};
  // "again" is only 500 ms late, but the last tick is 0, so it is dropped.
  EXPECT_TRUE(tick(schedule, kNow, kZone).empty());
  EXPECT_TRUE(schedule.items.empty());
}

TEST(Tick, SameTimeAsThePreviousTickIsRegular) {
  // A zero gap and zero lateness both count as inside the limits.
  auto schedule = schedule_with({reminder("r", kNow)}, kNow);
  EXPECT_EQ(ids_of(tick(schedule, kNow, kZone)), Ids{"r"});
}

TEST(Tick, AnIdIsAnnouncedOnce) {
  auto schedule = schedule_with({reminder("r", kNow - 100)}, kNow - 1000);
  ASSERT_EQ(ids_of(tick(schedule, kNow, kZone)), Ids{"r"});

  // The page sends the same id again.
  schedule.items = {reminder("r", kNow + 500)};
  // The resent "r" is 500 ms late on a regular tick, yet its id already fired, so it is removed
  // unannounced.
  EXPECT_TRUE(tick(schedule, kNow + 1000, kZone).empty());
  EXPECT_TRUE(schedule.items.empty());
}

TEST(Tick, DueItemWhoseIdAlreadyFiredIsRemovedSilently) {
  auto schedule = schedule_with({reminder("a", kNow - 20), reminder("b", kNow - 10)}, kNow - 1000);
  schedule.fired = {"a"};

  // "a" is already fired and removed silently; "b" is announced on the same tick.
  EXPECT_EQ(ids_of(tick(schedule, kNow, kZone)), Ids{"b"});
  EXPECT_TRUE(schedule.items.empty());
}

TEST(Tick, TwoDueOnOneTickAreAnnouncedInScheduleOrder) {
  // "first" and "second" share an instant and must come out in list order, before "third".
  auto schedule =
      schedule_with({reminder("first", kNow - 700, ReminderKind::eating_ending, true),
                     reminder("second", kNow - 700, ReminderKind::fasting_start), reminder("third", kNow - 200)},
                    kNow - 1000);

  const auto announced = tick(schedule, kNow, kZone);

  ASSERT_EQ(ids_of(announced), (Ids{"first", "second", "third"}));
  // Announced items carry every field, not just the id.
  EXPECT_EQ(announced[0], reminder("first", kNow - 700, ReminderKind::eating_ending, true));
  EXPECT_EQ(schedule.fired.size(), 3u);
}

}  // namespace
}  // namespace nimbrel::reminders
