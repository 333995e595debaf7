#pragma once
#include "desktop/answer.hpp"

namespace nimbrel::lib {

// Ends the application with status 0 unless an update is installing; answers null either way.
desktop::Answer quit_app(desktop::App& app, const desktop::Invoke& call);

// The system's zone name, or "unavailable".
desktop::Answer system_time_zone(desktop::App& app, const desktop::Invoke& call);

// Asks the event loop to end with status 0; when the loop is gone, cleans up and exits at once.
void request_exit(desktop::App& app);

// True while an update installs (or its lock is poisoned); false when the update state is not
// registered.
bool update_installing(desktop::App& app);

}  // namespace nimbrel::lib
