#pragma once
#include "common/result.hpp"
#include "desktop/app.hpp"
#include "lib/state.hpp"

namespace nimbrel::lib {

// Runs once on the main thread while the application is built: creates every managed state,
// opens the clock database, builds the tray and starts the background threads. An error carries
// the text that ends start-up.
common::Status setup(desktop::App& app);

// Everything of the setup but the background threads: the managed states, the clock database,
// the stored options and the tray.
common::Status build_shell(desktop::App& app);

// Whether the heartbeat announces due reminders: the notifications option, with a poisoned
// options lock counting as off.
bool notifications_on(State& state);

}  // namespace nimbrel::lib
