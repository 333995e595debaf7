#pragma once
#include "desktop/answer.hpp"

namespace nimbrel::lib {

// Resets the application: drops the pending reminders, unregisters launch at login, clears the
// stored document and options (when `expected` is the stored revision, or "reset-invalid-state"
// over a stored state that is no longer valid) and turns the option flags off. Each step stays
// done when a later one fails. Blocking: it waits for the tracker's lock (lock order: state.hpp).
desktop::Answer clear_state(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::lib
