#pragma once
// The shell's managed state: two parts, each behind its own poisonable lock.
//
// Lock order. Only `clear_state` holds two locks at once: the tracker's
// (logging_service::PrivateLogging), and under it, one after another and never two together, the
// reminder schedule (reminders::State), the store slot and the options. Nothing takes the tracker's
// lock while it holds one of the others, so the order cannot deadlock. Every other path holds at
// most one of these locks at a time. The main thread never waits for the tracker's lock, which a
// tracker request holds while it reads and writes the vault: `clear_state` runs on the blocking
// pool. A tracker request waits for its turn to derive a key (`derivation_turn`) holding no lock.
#include <optional>
#include <variant>

#include "common/error_code.hpp"
#include "common/poison_mutex.hpp"
#include "common/sqlite.hpp"
#include "lib/options.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::lib {

// The open clock database, with the last document text this process stored or checked (and the
// clock reading from which it is valid), so that a stored document that did not change is not
// parsed and validated again at every command.
struct ClockDatabase {
  common::sqlite::Database database;
  std::optional<validation::CheckedClockState> checked;
};

// The open clock database, or the error code (unavailable, failed, invalid_data) kept from
// opening it; set once at start and never replaced.
using StoreSlot = std::variant<ClockDatabase, common::Code>;

struct State {
  State(StoreSlot slot, Options flags) : store(std::move(slot)), options(flags) {}

  common::PoisonMutex<StoreSlot> store;
  common::PoisonMutex<Options> options;
};

}  // namespace nimbrel::lib
