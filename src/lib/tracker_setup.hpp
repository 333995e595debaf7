#pragma once
// The tracker's part of the setup: its records database and state, and the guards that lock it
// from outside the page (the workspace observers, logind's sleep delay and the watchdog) for the
// whole run, with the reminders' heartbeat, whose failure locks it too.
#include <memory>
#include <optional>

#include "desktop/app.hpp"
#include "logging_service/private_logging.hpp"
#include "common/ticker.hpp"
#include "reminders/heartbeat.hpp"
#include "session_events/workspace_observers.hpp"

namespace nimbrel::lib {

// The vault over "records.sqlite" in the application data folder, with both clocks read as its
// last tick. Empty (the tracker unavailable for the run) when the database cannot be opened or
// the identifier is not the application's own: a differently named build must not touch the
// user's records.
std::optional<logging_service::VaultState> open_tracker(desktop::App& app);

// Kept as a managed state for the whole run; stopped by the exit hook.
struct TrackerGuards {
  std::unique_ptr<session_events::WorkspaceObservers> observers;
  std::unique_ptr<common::Ticker> watchdog;
  std::unique_ptr<common::Ticker> heartbeat;
};

// Subscribes the workspace observers and, where there is a system bus, registers the session
// watch that holds logind's sleep delay while a tracker session is open; then starts the
// watchdog and the heartbeat. A failure of any is a fatal stop. Every event of the observers,
// their failure included, and a failed tick of either thread invalidate the tracker.
void start_tracker_guards(desktop::App& app, reminders::NotificationsOn notifications_on);

// Stops the heartbeat and the watchdog and ends the subscriptions (the exit hook).
void stop_tracker_guards(desktop::App& app);

}  // namespace nimbrel::lib
