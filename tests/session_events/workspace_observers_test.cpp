/*
 * Runs the workspace observers against two private D-Bus buses: a system bus with a fake logind
 * and a session bus holding both screen-saver names. The observers reach them through
 * DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS. Each test starts the peers it needs and
 * creates the observers with a callback that records each WorkspaceEvent. It then emits signals
 * from the peers and spins the default main context until enough events arrive, then drains what
 * is queued. The tests cover which signals become events, sender and session filtering,
 * unsubscribing on destruction and the main-thread rule. They also cover the single stderr line
 * for anything missing, a throwing handler, and logind's sleep delay through SleepDelay's hold and
 * release.
 */
#include "session_events/workspace_observers.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/bus_peer.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/main_loop_wait.hpp"
#include "fakes/private_bus.hpp"
#include "fakes/temp_dir.hpp"
#include "session_events/sleep_delay.hpp"

namespace nimbrel::session_events {
namespace {

using testing::BusPeer;
using testing::FakeLogind;
using testing::FakeLifecycle;
using testing::kSessionPath;
using testing::PrivateBus;
using testing::ScopedEnv;
using Events = std::vector<WorkspaceEvent>;

// Bus names, object paths and interfaces the fake peers own and emit on.
constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kFreedesktopSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kGnomeSaver = "org.gnome.ScreenSaver";

// Chooses the bus a signal goes out on; send picks logind_ or savers_ from it.
enum class Bus { system, session };

// One signal as a peer sends it.
struct Signal {
  Bus bus;
  const char* path;
  const char* interface;
  const char* member;
  // Built by a function so each send creates a new value.
  std::function<GVariant*()> parameters;
};

// A tuple of one boolean, the argument form that PrepareForSleep and ActiveChanged take.
GVariant* flag(bool value) { return g_variant_new("(b)", value); }

// PropertiesChanged arguments: the session interface, a dictionary with the one changed property,
// and no invalidated names.
GVariant* session_changed(const char* property, bool value) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
  return g_variant_new("(sa{sv}as)", kSession, &changed, nullptr);
}

// PrepareForSleep with true announces sleep and with false the wake-up; only true is expected to
// become an event.
const Signal kSleep{Bus::system, kManagerPath, kManager, "PrepareForSleep", [] { return flag(true); }};
const Signal kWake{Bus::system, kManagerPath, kManager, "PrepareForSleep", [] { return flag(false); }};
const Signal kScreensSleep{Bus::session, "/org/freedesktop/ScreenSaver", kFreedesktopSaver, "ActiveChanged",
                           [] { return flag(true); }};
// Lock on our own session's path, with no arguments.
const Signal kLock{Bus::system, kSessionPath, kSession, "Lock", [] { return g_variant_new("()"); }};
const Signal kInactive{Bus::system, kSessionPath, kProperties, "PropertiesChanged",
                       [] { return session_changed("Active", false); }};
const Signal kActive{Bus::system, kSessionPath, kProperties, "PropertiesChanged",
                     [] { return session_changed("Active", true); }};

// Two private buses with logind and both screen savers on them; the observers find them through
// the usual environment variables.
class WorkspaceObserversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus members start before SetUp; an empty address means one of them failed.
    ASSERT_FALSE(system_bus_.address().empty());
    ASSERT_FALSE(session_bus_.address().empty());
  }

  // answers configures the fake, such as whether it knows our process and whether it refuses
  // inhibitors. An empty failure() means the name was taken.
  void start_logind(FakeLogind answers = {}) {
    logind_.emplace(system_bus_.address(), std::vector<std::string>{kLogindName}, answers);
    ASSERT_EQ(logind_->failure(), "");
  }
  void start_screen_savers() {
    savers_.emplace(session_bus_.address(), std::vector<std::string>{kFreedesktopSaver, kGnomeSaver});
    ASSERT_EQ(savers_->failure(), "");
  }

  std::unique_ptr<WorkspaceObservers> observe(Events& events) {
    // The callback holds a reference to events, so each test declares events before the observers
    // that write to it.
    auto observers = observe_workspace(lifecycle_, [&events](WorkspaceEvent event) { events.push_back(event); });
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value; a failure gives a
    // null pointer.
    EXPECT_TRUE(observers.ok());
    return observers ? std::move(*observers) : nullptr;
  }

  void send(const Signal& signal) {
    // The peer for the signal's bus must have been started first.
    std::optional<BusPeer>& peer = signal.bus == Bus::system ? logind_ : savers_;
    peer->emit(signal.path, signal.interface, signal.member, signal.parameters());
  }

  // Runs the main context until `events` holds `count` events or a generous deadline passes, then
  // handles whatever else is already queued, so an event that should not be there shows.
  static void wait_for(const Events& events, std::size_t count) {
    testing::run_main_loop_until([&] { return events.size() >= count; }, 30);
    // Non-blocking iterations until nothing more is dispatched, so a late duplicate lands in
    // events before the comparison.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // Members are built in declaration order, so both buses have addresses before the ScopedEnv
  // members set the variables.
  PrivateBus system_bus_;
  PrivateBus session_bus_;
  ScopedEnv system_env_{"DBUS_SYSTEM_BUS_ADDRESS", system_bus_.address()};
  ScopedEnv session_env_{"DBUS_SESSION_BUS_ADDRESS", session_bus_.address()};
  // Empty by default, so the session must be found through our process unless a test sets an id.
  ScopedEnv session_id_{"XDG_SESSION_ID", ""};
  FakeLifecycle lifecycle_;
  // Optional, so each test decides which peers run.
  std::optional<BusPeer> logind_;
  std::optional<BusPeer> savers_;
};

struct EventCase {
  const char* name;
  Signal signal;
  WorkspaceEvent expected;
};

// Gives gtest the case name for failure output.
void PrintTo(const EventCase& c, std::ostream* out) { *out << c.name; }

class EventTest : public WorkspaceObserversTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, ReachesTheCallbackOnce) {
  start_logind();
  start_screen_savers();
  Events events;
  auto observers = observe(events);
  send(GetParam().signal);
  // wait_for drains after the first event, so a second delivery would make events longer than one.
  wait_for(events, 1);
  EXPECT_EQ(events, Events{GetParam().expected});
}

// Both screen savers map to screens_did_sleep, and both a lock and the session turning inactive
// map to session_did_resign.
INSTANTIATE_TEST_SUITE_P(
    Signals, EventTest,
    ::testing::Values(
        EventCase{"PrepareForSleep", kSleep, WorkspaceEvent::will_sleep},
        EventCase{"FreedesktopScreenSaver", kScreensSleep, WorkspaceEvent::screens_did_sleep},
        EventCase{"GnomeScreenSaver",
                  {Bus::session, "/org/gnome/ScreenSaver", kGnomeSaver, "ActiveChanged", [] { return flag(true); }},
                  WorkspaceEvent::screens_did_sleep},
        EventCase{"SessionLock", kLock, WorkspaceEvent::session_did_resign},
        EventCase{"SessionInactive", kInactive, WorkspaceEvent::session_did_resign}),
    [](const auto& info) { return std::string(info.param.name); });

struct IgnoredCase {
  const char* name;
  Signal signal;
};

void PrintTo(const IgnoredCase& c, std::ostream* out) { *out << c.name; }

class IgnoredTest : public WorkspaceObserversTest, public ::testing::WithParamInterface<IgnoredCase> {};

// Each ignored signal is followed by a real one on the same bus; only the real one may arrive.
TEST_P(IgnoredTest, IsNotAnEvent) {
  start_logind();
  start_screen_savers();
  Events events;
  auto observers = observe(events);
  const Signal& ignored = GetParam().signal;
  send(ignored);
  // The marker goes out after the ignored signal from the same peer, so an event from the ignored
  // one would arrive first and show.
  const Signal& marker = ignored.bus == Bus::system ? kSleep : kScreensSleep;
  send(marker);
  wait_for(events, 1);
  EXPECT_EQ(events,
            Events{ignored.bus == Bus::system ? WorkspaceEvent::will_sleep : WorkspaceEvent::screens_did_sleep});
}

// Each case differs from a real event in one point: a false flag, Active true, another property,
// another session's path, or an argument of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Signals, IgnoredTest,
    ::testing::Values(
        IgnoredCase{"WakingUp", {Bus::system, kManagerPath, kManager, "PrepareForSleep", [] { return flag(false); }}},
        IgnoredCase{"FreedesktopScreenSaverOff",
                    {Bus::session, "/org/freedesktop/ScreenSaver", kFreedesktopSaver, "ActiveChanged",
                     [] { return flag(false); }}},
        IgnoredCase{"GnomeScreenSaverOff",
                    {Bus::session, "/org/gnome/ScreenSaver", kGnomeSaver, "ActiveChanged", [] { return flag(false); }}},
        IgnoredCase{"SessionStaysActive", kActive},
        IgnoredCase{"OtherSessionProperty",
                    {Bus::system, kSessionPath, kProperties, "PropertiesChanged",
                     [] { return session_changed("IdleHint", false); }}},
        IgnoredCase{"OtherSessionLocked",
                    {Bus::system, "/org/freedesktop/login1/session/c7", kSession, "Lock",
                     [] { return g_variant_new("()"); }}},
        IgnoredCase{"SleepWithWrongArguments",
                    {Bus::system, kManagerPath, kManager, "PrepareForSleep",
                     [] { return g_variant_new("(s)", "true"); }}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkspaceObserversTest, OnlyTheSessionTurningInactiveCounts) {
  start_logind();
  Events events;
  auto observers = observe(events);
  // The sequence inactive, inactive, active, active, inactive gives two events: a repeated
  // inactive counts only after the session was active again.
  for (const Signal* signal : {&kInactive, &kInactive, &kActive, &kActive, &kInactive}) send(*signal);
  wait_for(events, 2);
  EXPECT_EQ(events, (Events{WorkspaceEvent::session_did_resign, WorkspaceEvent::session_did_resign}));
}

TEST_F(WorkspaceObserversTest, SleepFromAnotherSenderIsIgnored) {
  start_logind();
  // Another connection on the system bus, not owning the logind name.
  BusPeer impostor(system_bus_.address(), {"org.example.Impostor"});
  ASSERT_EQ(impostor.failure(), "");
  Events events;
  auto observers = observe(events);
  impostor.emit(kManagerPath, kManager, "PrepareForSleep", flag(true));
  // The lock from logind follows, so the impostor's signal would have shown as an earlier event.
  send(kLock);
  wait_for(events, 1);
  EXPECT_EQ(events, Events{WorkspaceEvent::session_did_resign});
}

// The session is found by our process, else by XDG_SESSION_ID.
TEST_F(WorkspaceObserversTest, FindsTheSessionByItsIdWhenLogindDoesNotKnowOurProcess) {
  // The fake does not map our process to a session, so XDG_SESSION_ID is used.
  start_logind(FakeLogind{.knows_our_pid = false});
  ScopedEnv session_id("XDG_SESSION_ID", "c2");
  Events events;
  auto observers = observe(events);
  send(kLock);
  wait_for(events, 1);
  EXPECT_EQ(events, Events{WorkspaceEvent::session_did_resign});
}

TEST_F(WorkspaceObserversTest, DestroyingTheObserversUnsubscribes) {
  start_logind();
  start_screen_savers();
  Events gone;
  // Created and destroyed at once; its callback would have written into gone.
  observe(gone).reset();
  Events kept;
  auto observers = observe(kept);
  send(kSleep);
  send(kScreensSleep);
  wait_for(kept, 2);
  EXPECT_EQ(kept, (Events{WorkspaceEvent::will_sleep, WorkspaceEvent::screens_did_sleep}));
  EXPECT_EQ(gone, Events{});
}

TEST_F(WorkspaceObserversTest, OffTheMainThreadNothingIsSubscribed) {
  start_logind();
  // The fake lifecycle reports another thread; the callback fails the test if it is ever called.
  lifecycle_.main_thread = false;
  auto observers = observe_workspace(lifecycle_, [](WorkspaceEvent) { ADD_FAILURE(); });
  ASSERT_FALSE(observers.ok());
  EXPECT_EQ(observers.error(), "Workspace observers require the main thread");
}

// A missing bus or session leaves out only the observers that need it, with one line.
struct MissingCase {
  const char* name;
  bool system_bus;
  bool session_bus;
  std::optional<FakeLogind> logind;
  Signal still_seen;
  WorkspaceEvent expected;
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class MissingTest : public WorkspaceObserversTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTest, LeavesOutOnlyItsObserversWithOneLine) {
  const MissingCase& missing = GetParam();
  if (missing.logind) start_logind(*missing.logind);
  start_screen_savers();
  // A socket path in a new temporary directory that nothing listens on.
  const std::string nowhere = "unix:path=" + (testing::TempDir().path() / "no-bus").string();
  // These override the fixture's variables for this test only and must exist before observe().
  ScopedEnv system_env("DBUS_SYSTEM_BUS_ADDRESS", missing.system_bus ? system_bus_.address() : nowhere);
  ScopedEnv session_env("DBUS_SESSION_BUS_ADDRESS", missing.session_bus ? session_bus_.address() : nowhere);
  Events events;
  ::testing::internal::CaptureStderr();
  auto observers = observe(events);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_EQ(printed.back(), '\n');
  send(missing.still_seen);
  wait_for(events, 1);
  EXPECT_EQ(events, Events{missing.expected});
}

// NoSessionForUs keeps logind running, but it does not know our process and XDG_SESSION_ID is
// empty, so only the session observers are left out and PrepareForSleep still arrives.
INSTANTIATE_TEST_SUITE_P(
    Buses, MissingTest,
    ::testing::Values(
        MissingCase{"NoSystemBus", false, true, std::nullopt, kScreensSleep, WorkspaceEvent::screens_did_sleep},
        MissingCase{"NoSessionBus", true, false, FakeLogind{}, kLock, WorkspaceEvent::session_did_resign},
        MissingCase{"NoLogind", true, true, std::nullopt, kScreensSleep, WorkspaceEvent::screens_did_sleep},
        MissingCase{"NoSessionForUs", true, true, FakeLogind{.knows_our_pid = false}, kSleep,
                    WorkspaceEvent::will_sleep}),
    [](const auto& info) { return std::string(info.param.name); });

// A handler that throws stops before GLib: one line, the failure is an event of its own (on
// which the application locks), and the observers go on.
TEST_F(WorkspaceObserversTest, AThrowingHandlerIsReportedOnceAndTheObserversGoOn) {
  start_logind();
  Events events;
  // Throws only for will_sleep; observer_failed and later events go through the same callback
  // without throwing.
  auto observers = observe_workspace(lifecycle_, [&events](WorkspaceEvent event) {
    if (event == WorkspaceEvent::will_sleep) throw std::runtime_error("injected fault");
    events.push_back(event);
  });
  ASSERT_TRUE(observers.ok());
  ::testing::internal::CaptureStderr();
  send(kSleep);
  wait_for(events, 1);
  // The whole stderr output is this one line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "workspace observers: the PrepareForSleep handler failed: injected fault\n");
  send(kLock);
  wait_for(events, 2);
  // The failure arrives as observer_failed in place of will_sleep, and the lock that follows still
  // becomes an event.
  EXPECT_EQ(events, (Events{WorkspaceEvent::observer_failed, WorkspaceEvent::session_did_resign}));
}

// logind's sleep delay, as the fake logind saw it.
class SleepDelayTest : public WorkspaceObserversTest {
 protected:
  // logind starts with answers_, which a subclass may set in its constructor before this runs.
  // sleep_delay() must give an object for every test here.
  void SetUp() override {
    WorkspaceObserversTest::SetUp();
    start_logind(answers_);
    observers_ = observe(events_);
    ASSERT_TRUE(observers_);
    delay_ = observers_->sleep_delay();
    ASSERT_TRUE(delay_);
  }

  // seen() lists the requests the fake logind recorded in order; held() counts the locks it holds
  // open.
  std::vector<std::string> seen() { return logind_->inhibitors().entries; }
  int held() { return logind_->inhibitors().held; }
  // Runs the main context (where logind's answers are taken) until the fake logind saw `count`
  // entries. The fake records on a thread of its own, which does not wake this context: a short
  // timer does.
  void wait_for_entries(std::size_t count) {
    // A 5 ms timer that keeps firing, so the loop wakes to recheck the count; it is removed
    // afterwards.
    const guint poll = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    EXPECT_TRUE(testing::run_main_loop_until([&] { return seen().size() >= count; }, 30)) << count;
    g_source_remove(poll);
  }
  // Long enough for an answer that should not come to show.
  static void linger() {
    // The predicate is always false, so this runs until the deadline.
    testing::run_main_loop_until([] { return false; }, 1);
  }

  FakeLogind answers_;
  Events events_;
  std::unique_ptr<WorkspaceObservers> observers_;
  std::shared_ptr<SleepDelay> delay_;
};

// One delay lock taken and then released.
const std::vector<std::string> kTakeAndRelease{"take sleep Nimbrel delay", "release"};

TEST_F(SleepDelayTest, HoldTakesADelayLockOnceAndReleaseClosesIt) {
  // A second hold while held adds no request: one entry and one lock.
  delay_->hold();
  delay_->hold();
  wait_for_entries(1);
  EXPECT_EQ(held(), 1);
  delay_->release();
  wait_for_entries(2);
  EXPECT_EQ(seen(), kTakeAndRelease);
  EXPECT_EQ(held(), 0);
}

// The sleep itself releases nothing: that waits for release(), once the key is gone.
TEST_F(SleepDelayTest, TheSleepKeepsTheLockUntilReleased) {
  delay_->hold();
  wait_for_entries(1);
  // The sleep arrives as an event while the lock is held, and the lock stays after the linger.
  send(kSleep);
  wait_for(events_, 1);
  linger();
  EXPECT_EQ(held(), 1);
  delay_->release();
  wait_for_entries(2);
  EXPECT_EQ(seen(), kTakeAndRelease);
}

// Wanted while asleep (logind would refuse), it is taken at the wake-up, and only then.
TEST_F(SleepDelayTest, WantedDuringTheSleepItIsTakenAtTheWakeUp) {
  // Sleeping first, then wanting the lock: nothing may be requested until the wake.
  send(kSleep);
  wait_for(events_, 1);
  delay_->hold();
  linger();
  EXPECT_EQ(seen(), std::vector<std::string>{});
  send(kWake);
  wait_for_entries(1);
  EXPECT_EQ(held(), 1);
}

// Held when the computer slept and released when it woke: not taken again, as nothing wants it.
TEST_F(SleepDelayTest, ReleasedBeforeTheWakeUpItStaysReleased) {
  delay_->hold();
  wait_for_entries(1);
  send(kSleep);
  delay_->release();
  wait_for_entries(2);
  // The wake is no event, so the lock that follows marks that the wake was handled before the
  // check that nothing was taken again.
  send(kWake);
  send(kLock);
  wait_for(events_, 2);
  linger();
  EXPECT_EQ(seen(), kTakeAndRelease);
}

class RefusingLogindTest : public SleepDelayTest {
 protected:
  // Set in the constructor so SetUp starts the fake already refusing.
  RefusingLogindTest() { answers_.refuses_inhibitors = true; }
};

// A refusal leaves one line, however often the lock is asked for again.
TEST_F(RefusingLogindTest, ARefusalIsReportedOnce) {
  ::testing::internal::CaptureStderr();
  delay_->hold();
  wait_for_entries(1);
  // hold() asks again only once the refusal has been taken, and with it reported.
  EXPECT_TRUE(testing::run_main_loop_until(
      [&] {
        // hold() is called at each check of the predicate, so several asks are made. Three entries
        // must be seen while stderr holds only one line.
        delay_->hold();
        return seen().size() >= 3;
      },
      30));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "workspace observers: sleep is not delayed for the tracker: refused\n");
  // No refused request leaves a lock held.
  EXPECT_EQ(held(), 0);
}

}  // namespace
}  // namespace nimbrel::session_events
