#pragma once
// Everything one heartbeat does after its sleep, so the thread's behaviour is tested tick by
// tick over fake ports.
#include <random>

#include "desktop/app.hpp"
#include "lib/state.hpp"

namespace nimbrel::reminders {

// Reads the system zone, ticks the schedule, announces what fell due (unless window "main" is in
// front or notifications are off) and emits "clock-heartbeat" with the zone. `ids` draws the
// notification ids; it belongs to the calling thread.
void heartbeat_step(desktop::App& app, lib::State& state, std::mt19937& ids);

}  // namespace nimbrel::reminders
