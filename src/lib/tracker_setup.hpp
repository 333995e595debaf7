#pragma once
// The tracker's part of the setup: its records database and state, and the guards that lock it
// from outside the page (the workspace observers and the watchdog) for the whole run.
#include <memory>
#include <optional>

#include "desktop/app.hpp"
#include "logging_service/private_logging.hpp"
#include "private_logging/watchdog.hpp"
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
  std::unique_ptr<private_logging::Watchdog> watchdog;
};

// Subscribes the workspace observers, then starts the watchdog; a failure of either is a fatal stop.
void start_tracker_guards(desktop::App& app);

// Stops the watchdog and ends the subscriptions (the exit hook).
void stop_tracker_guards(desktop::App& app);

}  // namespace nimbrel::lib
