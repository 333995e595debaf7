#pragma once
// The shell's managed state: three parts, each behind its own poisonable lock. No code path
// holds two of them at once.
#include <string>
#include <variant>

#include "common/poison_mutex.hpp"
#include "lib/clock_database.hpp"
#include "lib/options.hpp"
#include "reminders/schedule.hpp"

namespace nimbrel::lib {

// The open clock database, or the error code ("unavailable", "failed", "invalid-data") kept from
// opening it; set once at start and never replaced.
using StoreSlot = std::variant<ClockDatabase, std::string>;

struct State {
  State(StoreSlot slot, Options flags) : store(std::move(slot)), options(flags) {}

  common::PoisonMutex<StoreSlot> store;
  common::PoisonMutex<Options> options;
  common::PoisonMutex<reminders::ReminderSchedule> schedule;
};

}  // namespace nimbrel::lib
