#pragma once
#include <functional>
#include <memory>

#include "desktop/app.hpp"
#include "reminders/state.hpp"

namespace nimbrel::reminders {

// Whether the user wants reminders announced; asked once in a tick in which reminders fell due,
// before any window query and without any reminder lock held.
using NotificationsOn = std::function<bool()>;

// Starts the detached once-a-second heartbeat thread over the reminders' state; false when the
// thread cannot be started.
bool start_heartbeat(desktop::App& app, std::shared_ptr<State> state, NotificationsOn notifications_on);

}  // namespace nimbrel::reminders
