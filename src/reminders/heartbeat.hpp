#pragma once
#include <functional>
#include <memory>

#include "common/result.hpp"
#include "common/ticker.hpp"
#include "desktop/app.hpp"
#include "reminders/state.hpp"

namespace nimbrel::reminders {

// Whether the user wants reminders announced; asked once in a tick in which reminders fell due,
// before any window query and without any reminder lock held.
using NotificationsOn = std::function<bool()>;

// Starts the once-a-second heartbeat thread over the reminders' state, which stops when the
// ticker is destroyed. A tick that throws is reported on standard error and `failed` runs; the
// next tick comes a second later. Fails when the thread cannot be started.
common::Result<std::unique_ptr<common::Ticker>> start_heartbeat(desktop::App& app, std::shared_ptr<State> state,
                                                                NotificationsOn notifications_on,
                                                                std::function<void()> failed);

}  // namespace nimbrel::reminders
