/*
 * Drives heartbeat_step one call at a time against a fake application. Each call sends a
 * clock-heartbeat event with the system zone name, and for reminders already due it either shows a
 * notification or only consumes them into the schedule's fired set. plan seeds the shared schedule
 * under its lock, step runs one tick, and shown, heartbeats and schedule read back the outcome.
 * Parameterised suites cover the reminder kinds and the main window's states. The last test runs
 * the real thread through start_heartbeat and checks how it reports a failed tick.
 */
#include "reminders/heartbeat_step.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fakes/eventually.hpp"
#include "fakes/fake_app.hpp"
#include "reminders/heartbeat.hpp"
#include "schedule_fixtures.hpp"

namespace nimbrel::reminders {
namespace {

using common::Json;

class HeartbeatStep : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.states.manage(state);
    // Window "main" hidden, notifications on: a due reminder is shown.
    fake.windows.main->visible = false;
    notifications = true;
  }

  std::uint64_t now() const { return fake.system.wall_ms; }

  // Items planned in the system zone, with the previous tick one second back.
  void plan(std::vector<Reminder> items) {
    auto schedule = state->schedule.lock();
    (*schedule)->items = std::move(items);
    (*schedule)->zone = *fake.system.zone;
    (*schedule)->last_tick_ms = now() - 1000;
  }

  void step() {
    // The callback reads the fixture's flag when the step runs, so a test can switch notifications
    // off before stepping.
    heartbeat_step(fake.app, state->schedule, [this] { return notifications; }, ids);
  }

  std::vector<desktop::Notification>& shown() { return fake.notifier.shown; }

  std::vector<Json> heartbeats() {
    std::vector<Json> payloads;
    for (const auto& sent : fake.events.sent) {
      // Every event sent must be a heartbeat broadcast to all windows. Only the payloads, which
      // carry the zone name, are returned.
      EXPECT_EQ(sent.target, "*");
      EXPECT_EQ(sent.event, "clock-heartbeat");
      payloads.push_back(sent.payload);
    }
    return payloads;
  }

  // Copies the schedule while holding its lock.
  ReminderSchedule schedule() { return **state->schedule.lock(); }

  testing::FakeApp fake;
  std::shared_ptr<State> state = std::make_shared<State>();
  bool notifications = true;
  // A fixed seed gives the same notification ids every run. The test with two reminders only
  // checks that they differ.
  std::mt19937 ids{7};
};

struct KindCase {
  ReminderKind kind;
  bool audible;
  const char* title;
  const char* body;
};

class HeartbeatKind : public HeartbeatStep, public ::testing::WithParamInterface<KindCase> {};

TEST_P(HeartbeatKind, ShowsTheKindsTextsAndSound) {
  // The reminder is 100 ms overdue. The heartbeat carries the fake system zone, Europe/Berlin.
  plan({reminder("r", now() - 100, GetParam().kind, GetParam().audible)});
  step();

  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].title, GetParam().title);
  EXPECT_EQ(shown()[0].body, GetParam().body);
  // Only an audible reminder carries the "Ping" sound. Other reminders have no sound.
  EXPECT_EQ(shown()[0].sound, GetParam().audible ? std::optional<std::string>("Ping") : std::nullopt);
  EXPECT_EQ(heartbeats(), std::vector<Json>{"Europe/Berlin"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeartbeatKind,
                         ::testing::Values(KindCase{ReminderKind::eating_start, true, "Eating window is open",
                                                    "Your scheduled eating window has started."},
                                           KindCase{ReminderKind::eating_ending, true, "Eating window ends in 1 hour",
                                                    "Your scheduled eating window closes in one hour."},
                                           KindCase{ReminderKind::eating_ending, false, "Eating window ends in 1 hour",
                                                    "Your scheduled eating window closes in one hour."},
                                           KindCase{ReminderKind::fasting_start, false, "Eating window has ended",
                                                    "Your scheduled fasting window has started."}));

struct WindowCase {
  const char* name;
  std::optional<bool> visible, focused, minimized;
  bool missing;
  bool shown;
};

class HeartbeatWindow : public HeartbeatStep, public ::testing::WithParamInterface<WindowCase> {};

// In front the page chimes itself; the reminder is consumed either way.
TEST_P(HeartbeatWindow, ShowsUnlessMainIsInFront) {
  // std::nullopt stands for a failed window query, and missing removes the main window altogether.
  const auto& c = GetParam();
  fake.windows.main->visible = c.visible;
  fake.windows.main->focused = c.focused;
  fake.windows.main->minimized = c.minimized;
  if (c.missing) fake.windows.main = nullptr;
  plan({reminder("r", now() - 100)});

  step();

  EXPECT_EQ(shown().size(), c.shown ? 1u : 0u);
  // Shown or not, the reminder leaves the list and its id lands in fired, so it cannot fire again.
  EXPECT_TRUE(schedule().items.empty());
  EXPECT_TRUE(schedule().fired.contains("r"));
}

INSTANTIATE_TEST_SUITE_P(Windows, HeartbeatWindow,
                         ::testing::Values(WindowCase{"InFront", true, true, false, false, false},
                                           WindowCase{"Minimized", true, true, true, false, true},
                                           WindowCase{"Hidden", false, true, false, false, true},
                                           WindowCase{"BehindAnotherWindow", true, false, false, false, true},
                                           WindowCase{"VisibilityQueryFailed", std::nullopt, true, false, false, true},
                                           WindowCase{"FocusQueryFailed", true, std::nullopt, false, false, true},
                                           WindowCase{"MinimizedQueryFailed", true, true, std::nullopt, false, true},
                                           WindowCase{"NoWindow", true, true, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each window query waits for the main loop; with notifications off there is nothing to ask it.
TEST_F(HeartbeatStep, NotificationsOffConsumeWithoutShowingOrAskingTheWindow) {
  notifications = false;
  plan({reminder("a", now() - 200), reminder("b", now() - 100)});
  step();
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(schedule().fired.contains("a"));
  EXPECT_TRUE(schedule().fired.contains("b"));
  // The window's query counter stays at zero.
  EXPECT_EQ(fake.windows.main->queries, 0);
}

TEST_F(HeartbeatStep, PoisonedScheduleStillReportsTheZone) {
  plan({reminder("r", now() - 100)});
  // Once the lock is poisoned, both steps still report the zone but show nothing.
  state->schedule.poison();
  step();
  step();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(heartbeats(), (std::vector<Json>{"Europe/Berlin", "Europe/Berlin"}));
}

TEST_F(HeartbeatStep, TwoDueAreShownInOrderEachWithItsOwnId) {
  // "a" is 200 ms overdue and "b" 100 ms, so "a" is shown first. "later" is 5 s ahead and stays in
  // the list.
  plan({reminder("a", now() - 200, ReminderKind::eating_ending), reminder("b", now() - 100, ReminderKind::eating_start),
        reminder("later", now() + 5000)});
  step();

  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].title, "Eating window ends in 1 hour");
  EXPECT_EQ(shown()[1].title, "Eating window is open");
  EXPECT_NE(shown()[0].id, shown()[1].id);
  EXPECT_EQ(ids_of(schedule().items), std::vector<std::string>{"later"});
}

// A missing notification service is not retried and does not stop the heartbeat.
TEST_F(HeartbeatStep, FailedNotificationIsNotRetried) {
  fake.notifier.fails = true;
  plan({reminder("r", now() - 100)});
  step();
  // A second later the notifier works again, but "r" was consumed by the failed step and is not
  // shown.
  fake.notifier.fails = false;
  fake.system.wall_ms += 1000;
  step();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(heartbeats().size(), 2u);
}

TEST_F(HeartbeatStep, ReportsAnUnusableSystemZoneAsEmptyAndDropsTheList) {
  // No zone, an empty name, 65 bytes, and a name with an invalid UTF-8 byte. Each is reported as
  // "" and drops the list, even though "r" is not yet due.
  const std::vector<std::optional<std::string>> zones{std::nullopt, "", std::string(65, 'a'), "Europe/\xff"};
  for (const auto& zone : zones) {
    fake.events.sent.clear();
    plan({reminder("r", now() + 100)});
    fake.system.zone = zone;

    step();

    EXPECT_EQ(heartbeats(), std::vector<Json>{""});
    EXPECT_TRUE(schedule().items.empty());
    fake.system.zone = "Europe/Berlin";
  }
}

TEST_F(HeartbeatStep, ReportsA64ByteZoneName) {
  // 64 bytes is still accepted and reported unchanged.
  fake.system.zone = std::string(64, 'z');
  step();
  EXPECT_EQ(heartbeats(), std::vector<Json>{std::string(64, 'z')});
}

TEST_F(HeartbeatStep, ZoneChangeEmptiesTheListAndReportsTheNewName) {
  plan({reminder("r", now() - 100)});
  // plan stored Europe/Berlin, so the step sees a new zone. It empties the list without showing
  // the overdue reminder.
  fake.system.zone = "Asia/Tokyo";
  step();
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(schedule().items.empty());
  EXPECT_EQ(heartbeats(), std::vector<Json>{"Asia/Tokyo"});
}

// The thread: a tick that throws leaves one line and calls `failed` (the application locks the
// tracker there); the ticks go on.
TEST_F(HeartbeatStep, TheThreadReportsAFailedTickOnceAndGoesOn) {
  std::atomic<int> failures{0};
  // One system read fails, so exactly one tick throws.
  fake.system.failing_reads = 1;
  ::testing::internal::CaptureStderr();
  auto heartbeat = start_heartbeat(fake.app, state, [] { return true; }, [&] { ++failures; });
  ASSERT_TRUE(heartbeat.ok());
  // The first event comes only from a tick that succeeded, so the thread went on after the
  // failure.
  EXPECT_TRUE(testing::eventually([&] {
    std::lock_guard lock(fake.events.mutex);
    return !fake.events.sent.empty();
  }));
  (*heartbeat)->stop();
  // After stop, the failure counter is read: it shows exactly one failure, reported through the
  // `failed` callback.
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "heartbeat: a tick failed: injected fault\n");
}

}  // namespace
}  // namespace nimbrel::reminders
