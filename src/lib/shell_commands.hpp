#pragma once
#include <optional>
#include <string>

#include "lib/command.hpp"
#include "lib/system_zone.hpp"

namespace nimbrel::lib {

// Ends the application with status 0 unless an update is installing; answers null either way.
Answer quit_app(desktop::App& app, const desktop::Invoke& call);

// The system's zone name, or "unavailable".
Answer system_time_zone(desktop::App& app, const desktop::Invoke& call);

// Asks the event loop to end with status 0; when the loop is gone, cleans up and exits at once.
void request_exit(desktop::App& app);

}  // namespace nimbrel::lib
