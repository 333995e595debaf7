#pragma once
#include "desktop/app.hpp"

namespace nimbrel::reminders {

// Starts the detached once-a-second heartbeat thread; false when the thread cannot be started.
bool start_heartbeat(desktop::App& app);

}  // namespace nimbrel::reminders
