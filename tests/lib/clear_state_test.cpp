/*
 * Tests the clear_state command. The command checks the expected revision, drops pending
 * reminders, unregisters launch at login, empties the stored document and then turns off the
 * desktop options. The failure cases show this order: a broken step stops everything after it. A
 * stale revision answers conflict but still drops reminders and launch at login. While encrypted
 * tracker records exist, nothing changes. Two tests dispatch calls as the main thread does and
 * check that clear_state neither blocks that thread on the tracker's lock nor waits for a key
 * derivation in progress.
 */
#include "lib/clear_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "fakes/files.hpp"
#include "lib/clock_store_fixture.hpp"
#include "lib/dispatcher.hpp"
#include "logging_service/private_logging.hpp"
#include "private_logging/gated_derivation.hpp"
#include "reminders/state.hpp"
#include "validation/clock_documents.hpp"

namespace nimbrel::lib {
namespace {

using testing::clock_document;
using testing::ShellApp;
using testing::Reply;

class ClearState : public testing::ClockStoreTest {
 protected:
  // A committed document, all options on (launch at login registered) and pending reminders.
  std::string prepare(ShellApp& fake) {
    // Committing over the initial "empty" revision makes "empty" stale from here on.
    const std::string revision = revision_of(commit(fake, "empty", clock_document().dump()));
    // Background, notifications and launch at login, in that order.
    EXPECT_EQ(call(fake, "set_desktop_options", {{"options", "[true,true,true]"}}).resolved, "null");
    // Reminder r1 is due a minute after kNow, and r0 counts as already notified.
    auto schedule = pending_of(fake).schedule.lock();
    (*schedule)->items = {{"r1", kNow + 60'000, true, reminders::ReminderKind::eating_start}};
    (*schedule)->zone = "Europe/Berlin";
    (*schedule)->fired = {"r0"};
    (*schedule)->last_tick_ms = kNow;
    // Only clear_state's own launch-at-login calls stay visible to the tests.
    fake.autostart.calls.clear();
    return revision;
  }

  reminders::State& pending_of(ShellApp& fake) { return *fake.app.states.get<reminders::State>(); }

  bool reminders_dropped(ShellApp& fake) {
    auto schedule = pending_of(fake).schedule.lock();
    // Dropped means no items and a last tick reset to 0.
    const bool dropped = (*schedule)->items.empty() && (*schedule)->last_tick_ms == 0;
    // The zone and the ids already notified stay.
    EXPECT_EQ((*schedule)->zone, "Europe/Berlin");
    EXPECT_EQ((*schedule)->fired.count("r0"), 1u);
    return dropped;
  }

  bool flags_on(ShellApp& fake) {
    auto options = state_of(fake).options.lock();
    // Launch at login is checked through the fake instead.
    return (*options)->background && (*options)->notifications;
  }

  bool document_kept() { return sql_value("SELECT data FROM state") == clock_document().dump(); }

  // Dispatches a call as the page's bridge does on the main thread, without waiting for its answer.
  static std::shared_ptr<testing::RecordingResponder> dispatched(ShellApp& fake, std::string command,
                                                                 std::vector<std::pair<std::string, std::string>> args) {
    // The responder records answers that may come from another thread, guarded by its mutex.
    auto responder = std::make_shared<testing::RecordingResponder>();
    desktop::Invoke invoke{std::move(command), desktop::Arguments(std::move(args)), "main", responder};
    EXPECT_TRUE(invoke_handler(fake.app, invoke));
    return responder;
  }

  static bool answered_in_time(testing::RecordingResponder& responder) {
    // Polls every 2 ms until kGateTimeout, so a call that never answers fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + testing::kGateTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(responder.mutex);
        if (responder.answers > 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_F(ClearState, TurnsEverythingOffAndAnswersTheNewRevision) {
  auto fake = start();
  const std::string revision = prepare(*fake);
  const Reply cleared = clear(*fake, revision);
  ASSERT_TRUE(cleared.resolved) << cleared.rejected.value_or("");
  // A successful clear commits a new revision.
  EXPECT_NE(revision_of(cleared), revision);
  EXPECT_TRUE(reminders_dropped(*fake));
  // Launch at login is queried first and then disabled.
  EXPECT_EQ(fake->autostart.calls, (std::vector<std::string>{"query", "disable"}));
  EXPECT_FALSE(flags_on(*fake));
  // With no stored options left, the desktop_options command reports every option as false.
  EXPECT_EQ(sql_value("SELECT count(*) FROM desktop_options"), "0");
  EXPECT_EQ(call(*fake, "desktop_options").resolved, R"({"background":false,"notifications":false,"autostart":false})");
}

TEST_F(ClearState, AStaleRevisionHasAlreadyDroppedRemindersAndLaunchAtLogin) {
  auto fake = start();
  prepare(*fake);
  // The revision is stale after prepare's commit.
  EXPECT_EQ(clear(*fake, "empty").rejected, "conflict");
  EXPECT_TRUE(reminders_dropped(*fake));
  // The document and the flags survive a conflict, but launch at login does not.
  EXPECT_FALSE(fake->autostart.enabled);
  EXPECT_TRUE(flags_on(*fake));
  EXPECT_TRUE(document_kept());
}

TEST_F(ClearState, EachFailureStopsAtItsStep) {
  struct Case {
    const char* name;
    std::function<void(ShellApp&, State&)> breaks;
    bool reminders_dropped;
    std::vector<std::string> autostart_calls;
    bool store_cleared;
  };
  // Cases follow the steps in order (reminders, query, unregister, store, options); each row lists
  // what must already have happened before that step fails.
  const Case cases[] = {
      {"reminder lock poisoned", [](ShellApp& f, State&) { f.app.states.get<reminders::State>()->schedule.poison(); }, false, {}, false},
      {"launch-at-login query fails",
       [](ShellApp& f, State&) { f.autostart.query_fails = true; },
       true,
       {"query"},
       false},
      {"unregistering fails",
       [](ShellApp& f, State&) { f.autostart.change_fails = true; },
       true,
       {"query", "disable"},
       false},
      {"store lock poisoned", [](ShellApp&, State& s) { s.store.poison(); }, true, {"query", "disable"}, false},
      {"options lock poisoned", [](ShellApp&, State& s) { s.options.poison(); }, true, {"query", "disable"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the folder gives each case a fresh store.
    std::filesystem::remove_all(folder);
    auto fake = start();
    const std::string revision = prepare(*fake);
    c.breaks(*fake, state_of(*fake));
    EXPECT_EQ(clear(*fake, revision).rejected, "failed");
    // A poisoned schedule cannot be locked to inspect it.
    if (!pending_of(*fake).schedule.poisoned()) {
      EXPECT_EQ(reminders_dropped(*fake), c.reminders_dropped);
    }
    EXPECT_EQ(fake->autostart.calls, c.autostart_calls);
    // A cleared store holds a NULL document.
    EXPECT_EQ(sql_value("SELECT data FROM state"), c.store_cleared ? "NULL" : clock_document().dump());
  }
}

TEST_F(ClearState, WhileEncryptedRecordsExistNothingChanges) {
  auto fake = start();
  const std::string revision = prepare(*fake);
  auto tracker = [&](const common::Json& request) {
    auto reply = call(*fake, "logging_request", {{"request", quoted(request.dump())}});
    EXPECT_TRUE(reply.resolved) << reply.rejected.value_or("");
    return common::Json::parse(reply.resolved.value_or("{}"));
  };
  // Enrolling needs the tracker's current revision, read from a status request.
  const auto status = tracker({{"op", "status"}});
  tracker({{"op", "enroll"}, {"expected", status["revision"]}, {"secret", "correct horse battery staple"},
           {"consent", true}});

  // Enrolment creates encrypted records, so clear_state refuses before any step runs.
  EXPECT_EQ(clear(*fake, revision).rejected, "logging-active");
  EXPECT_FALSE(reminders_dropped(*fake));
  EXPECT_TRUE(fake->autostart.calls.empty());
  EXPECT_TRUE(document_kept());
  EXPECT_TRUE(flags_on(*fake));
}

TEST_F(ClearState, TheCallingThreadNeverWaitsForTheTrackersLock) {
  auto fake = start();
  auto tracker = fake->app.states.get<logging_service::PrivateLogging>();
  std::promise<void> held, release;
  std::atomic<bool> released{false};
  // This thread holds the tracker's state lock until released or until kGateTimeout passes.
  std::thread request([&, until = release.get_future()] {
    auto guard = tracker->state.lock();
    held.set_value();
    (void)until.wait_for(testing::kGateTimeout);
    released = true;
  });
  held.get_future().wait();

  auto cleared = dispatched(*fake, "clear_state", {{"expected", quoted("empty")}});
  // If dispatching had waited for the lock, released would already be true here.
  const bool returned_first = !released.load();
  release.set_value();
  request.join();
  EXPECT_TRUE(returned_first) << "the main thread waited for the tracker's lock";
  ASSERT_TRUE(answered_in_time(*cleared));
  EXPECT_TRUE(cleared->resolved) << cleared->rejected.value_or("");
}

TEST_F(ClearState, AnswersWhileATrackerRequestDerivesItsKey) {
  auto fake = start();
  auto tracker = fake->app.states.get<logging_service::PrivateLogging>();
  testing::GatedDerivation gate;
  // The gated derivation blocks inside enrolment until open() is called.
  tracker->derive_key = gate.derivation();
  const Reply status = call(*fake, "logging_request", {{"request", quoted(R"({"op":"status"})")}});
  ASSERT_TRUE(status.resolved) << status.rejected.value_or("");
  const common::Json enroll_request = {{"op", "enroll"},
                                       {"expected", common::Json::parse(*status.resolved).at("revision")},
                                       {"secret", "correct horse battery staple"},
                                       {"consent", true}};
  auto enroll = dispatched(*fake, "logging_request", {{"request", quoted(enroll_request.dump())}});
  // Enrolment is now stuck inside its key derivation.
  ASSERT_TRUE(gate.entered());

  auto cleared = dispatched(*fake, "clear_state", {{"expected", quoted("empty")}});
  // Checked before the gate opens, so an answer proves clear_state did not wait.
  const bool cleared_meanwhile = answered_in_time(*cleared);
  gate.open();
  ASSERT_TRUE(cleared_meanwhile) << "clear_state waited for the key derivation";
  EXPECT_TRUE(cleared->resolved) << cleared->rejected.value_or("");
  // The enrolment still ends as it would have alone.
  ASSERT_TRUE(answered_in_time(*enroll));
  ASSERT_TRUE(enroll->resolved) << enroll->rejected.value_or("");
  EXPECT_EQ(enroll->resolved->at("state"), "unlocked");
}

TEST_F(ClearState, AVaultThatCannotBeReadAnswersFailedAndChangesNothing) {
  // A file where the data folder belongs makes both databases fail to open.
  testing::put_file(folder, "not a folder");  // neither database can open
  auto fake = start();
  fake->autostart.enabled = true;
  EXPECT_EQ(clear(*fake, "empty").rejected, "failed");
  EXPECT_TRUE(fake->autostart.calls.empty());
  // Launch at login is left untouched because failure comes before that step.
  EXPECT_TRUE(fake->autostart.enabled);
}

TEST_F(ClearState, WithoutAStringRevisionNothingChanges) {
  auto fake = start();
  prepare(*fake);
  // The expected revision is missing in one call and null in the other; both must be refused.
  for (const auto& args : {std::vector<std::pair<std::string, std::string>>{}, {{"expected", "null"}}}) {
    const Reply reply = call(*fake, "clear_state", args);
    ASSERT_TRUE(reply.rejected);
    // rfind with position 0 tests for the prefix.
    EXPECT_EQ(reply.rejected->rfind("invalid args `expected` for command `clear_state`: ", 0), 0u) << *reply.rejected;
  }
  EXPECT_FALSE(reminders_dropped(*fake));
  EXPECT_TRUE(fake->autostart.calls.empty());
  EXPECT_TRUE(flags_on(*fake));
  EXPECT_TRUE(document_kept());
}

}  // namespace
}  // namespace nimbrel::lib
