/*
 * Tests the shell's event handlers against fake windows and lifecycle. A window close exits with
 * status 0 unless the background option hides the window instead, and nothing closes or quits
 * while an update installs or while its lock is poisoned. A page load in "main" resets the update
 * state unless installing, and that load, each honoured close and each window destruction lock the
 * logging tracker, raising its generation. Each test gets a State with an unavailable store, an
 * update state and a tracker, all registered with the fake app.
 */
#include "lib/handlers.hpp"

#include <gtest/gtest.h>

#include "common/shared_facts.hpp"
#include "desktop_updates/state.hpp"
#include "shell_app.hpp"
#include "lib/state.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::lib {
namespace {

using testing::ShellApp;

// Records whether the handler prevented the close instead of acting on a real window.
struct RecordingClose : desktop::CloseRequest {
  bool prevented = false;
  void prevent() override { prevented = true; }
};

class Handlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store slot holds only the unavailable code, so no database is opened, and the options
    // start at their defaults.
    state = std::make_shared<State>(StoreSlot(common::Code::unavailable), Options{});
    updates = std::make_shared<desktop_updates::State>(std::string(common::facts::kVersion));
    fake.app.states.manage(state);
    fake.app.states.manage(updates);
    fake.app.states.manage(tracker);
  }

  void set_phase(desktop_updates::Phase phase) { (*updates->fields.lock())->snapshot.phase = phase; }

  // Sends a close request for "main" and returns the request so a test can see whether it was
  // prevented.
  RecordingClose close_main() {
    RecordingClose close;
    on_window_event(fake.app, "main", desktop::WindowEvent::close_requested, close);
    return close;
  }

  ShellApp fake;
  std::shared_ptr<State> state;
  std::shared_ptr<desktop_updates::State> updates;
  // An unavailable tracker: its generation still shows each lock event.
  std::shared_ptr<logging_service::PrivateLogging> tracker =
      std::make_shared<logging_service::PrivateLogging>(std::nullopt);
};

TEST_F(Handlers, CloseWithBackgroundOffExitsWithStatusZero) {
  auto close = close_main();
  EXPECT_FALSE(close.prevented);
  EXPECT_EQ(fake.lifecycle.exit_requests, std::vector<int>{0});
}

TEST_F(Handlers, CloseWithBackgroundOnHidesTheWindow) {
  (*state->options.lock())->background = true;
  auto close = close_main();
  EXPECT_TRUE(close.prevented);
  EXPECT_EQ(fake.windows.main->posted, std::vector<std::string>{"hide"});
  EXPECT_TRUE(fake.lifecycle.exit_requests.empty());
}

TEST_F(Handlers, APoisonedOptionsLockCountsAsBackgroundOff) {
  (*state->options.lock())->background = true;
  // Even with background set, a poisoned options lock is read as background off, so the window
  // closes and the process exits.
  state->options.poison();
  close_main();
  EXPECT_EQ(fake.lifecycle.exit_requests, std::vector<int>{0});
}

TEST_F(Handlers, NothingClosesOrQuitsWhileAnUpdateInstalls) {
  set_phase(desktop_updates::Phase::installing);
  EXPECT_TRUE(close_main().prevented);
  // A tray quit is refused too, and nothing is posted to the window.
  on_tray_menu_event(fake.app, "quit");
  EXPECT_TRUE(fake.lifecycle.exit_requests.empty());
  EXPECT_TRUE(fake.windows.main->posted.empty());

  // A broken update lock counts as installing.
  set_phase(desktop_updates::Phase::idle);
  // A poisoned update lock with the phase idle still blocks closing and quitting.
  updates->fields.poison();
  EXPECT_TRUE(close_main().prevented);
  on_tray_menu_event(fake.app, "quit");
  EXPECT_TRUE(fake.lifecycle.exit_requests.empty());
}

TEST_F(Handlers, AnExitRequestWithTheLoopGoneEndsTheProcessAtOnce) {
  // With the event loop gone, the fake signals the immediate exit by throwing ExitRequested with
  // the status.
  fake.lifecycle.loop_gone = true;
  try {
    on_tray_menu_event(fake.app, "quit");
    FAIL() << "expected the process to end";
  } catch (const testing::ExitRequested& exit) {
    EXPECT_EQ(exit.status, 0);
  }
}

TEST_F(Handlers, TrayShowAndSecondLaunchBringMainForward) {
  on_tray_menu_event(fake.app, "show");
  on_second_instance(fake.app, {"--whatever"}, "/tmp");
  // An unknown tray item adds nothing; only "show" and the second launch each post show then
  // focus.
  on_tray_menu_event(fake.app, "other");
  EXPECT_EQ(fake.windows.main->posted, (std::vector<std::string>{"show", "focus", "show", "focus"}));

  fake.windows.main = nullptr;  // no window: nothing happens
  on_tray_menu_event(fake.app, "show");
}

TEST_F(Handlers, PageLoadInMainResetsTheUpdateUnlessInstalling) {
  {
    auto fields = updates->fields.lock();
    (*fields)->snapshot.phase = desktop_updates::Phase::ready;
    (*fields)->snapshot.token = "t";
    (*fields)->snapshot.version = "0.2.0";
  }
  // Neither a load in another window nor a finished load in "main" resets a ready update.
  on_page_load(fake.app, "other", desktop::PageLoadEvent::started);
  on_page_load(fake.app, "main", desktop::PageLoadEvent::finished);
  EXPECT_EQ((*updates->fields.lock())->snapshot.phase, desktop_updates::Phase::ready);

  on_page_load(fake.app, "main", desktop::PageLoadEvent::started);
  {
    auto fields = updates->fields.lock();
    EXPECT_EQ((*fields)->snapshot.phase, desktop_updates::Phase::idle);
    EXPECT_FALSE((*fields)->snapshot.token.has_value());
    EXPECT_FALSE((*fields)->snapshot.version.has_value());
    // The reset clears the token and version, returns the phase to idle and raises the generation
    // to 1.
    EXPECT_EQ((*fields)->generation, 1u);
  }

  set_phase(desktop_updates::Phase::installing);
  on_page_load(fake.app, "main", desktop::PageLoadEvent::started);
  // While installing, a new load leaves the phase untouched.
  EXPECT_EQ((*updates->fields.lock())->snapshot.phase, desktop_updates::Phase::installing);
}

TEST_F(Handlers, APageLoadInMainAndEveryCloseOrDestructionLockTheTracker) {
  on_page_load(fake.app, "other", desktop::PageLoadEvent::started);
  on_page_load(fake.app, "main", desktop::PageLoadEvent::finished);
  EXPECT_EQ(tracker->generation.load(), 0u);
  on_page_load(fake.app, "main", desktop::PageLoadEvent::started);  // a reload
  EXPECT_EQ(tracker->generation.load(), 1u);
  // The reload's lock also sends a single logging-invalidated event.
  ASSERT_EQ(fake.events.sent.size(), 1u);
  EXPECT_EQ(fake.events.sent[0].event, "logging-invalidated");

  set_phase(desktop_updates::Phase::installing);
  close_main();
  EXPECT_EQ(tracker->generation.load(), 1u);  // the refused close locks nothing
  set_phase(desktop_updates::Phase::idle);
  close_main();
  EXPECT_EQ(tracker->generation.load(), 2u);
  RecordingClose ignored;
  on_window_event(fake.app, "main", desktop::WindowEvent::destroyed, ignored);
  EXPECT_EQ(tracker->generation.load(), 3u);
  // Window events other than close requests and destruction lock nothing.
  on_window_event(fake.app, "main", desktop::WindowEvent::other, ignored);
  EXPECT_EQ(tracker->generation.load(), 3u);
}

}  // namespace
}  // namespace nimbrel::lib
