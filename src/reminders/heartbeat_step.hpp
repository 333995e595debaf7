#pragma once
// Everything one heartbeat does after its sleep, so the thread's behaviour is tested tick by
// tick over fake ports.
#include <random>

#include "common/poison_mutex.hpp"
#include "desktop/app.hpp"
#include "reminders/heartbeat.hpp"
#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

// Reads the system zone, ticks the schedule, announces what fell due (unless window "main" is in
// front or `notifications_on` says no) and emits "clock-heartbeat" with the zone. `ids` draws the
// notification ids; it belongs to the calling thread.
void heartbeat_step(desktop::App& app, common::PoisonMutex<ReminderSchedule>& schedule,
                    const NotificationsOn& notifications_on, std::mt19937& ids);

}  // namespace nimbrel::reminders
