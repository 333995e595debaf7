#pragma once
// The reminders' managed state: the pending list behind its own poisonable lock.
#include "common/poison_mutex.hpp"
#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

struct State {
  common::PoisonMutex<ReminderSchedule> schedule;
};

}  // namespace nimbrel::reminders
