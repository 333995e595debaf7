#pragma once
// The clock database "clock.sqlite": opening at start, and the revisioned store behind
// read_state, commit_state and clear_state.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error_code.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "common/sqlite.hpp"
#include "desktop/answer.hpp"
#include "lib/state.hpp"

namespace nimbrel::lib {

// Revision of a store that was never written; the page's first commit names it.
inline constexpr std::string_view kEmptyRevision = "empty";
// Named by a clear to replace a stored state that cannot be read or is no longer valid.
inline constexpr std::string_view kResetRevision = "reset-invalid-state";

// The stored revision and document text (none before the first commit and after a clear).
struct StateSnapshot {
  std::string revision;
  std::optional<std::string> data;
};

// The store's failures are the commands' error codes: failed, invalid_data, conflict.
using StoreResult = common::Result<StateSnapshot, common::Code>;

// Wall clock in epoch milliseconds; read afresh at every validation.
using WallClock = std::function<std::uint64_t()>;

// Opens or creates the database in the application data folder (created when missing). Never
// fails start-up: a failure yields its error code, which the store slot keeps for the whole run.
StoreSlot open_clock_store(const std::optional<std::filesystem::path>& data_dir);

// Reads the state row as it is stored: the document's text is bounded and UTF-8, not yet parsed.
StoreResult fetch_state(const common::sqlite::Database& database);

// The stored state with its document in compact form, refused with "invalid-data" unless it is a
// valid document at `now`.
StoreResult fetch_valid_state(ClockDatabase& store, const WallClock& now);

// Replaces the stored state in one immediate transaction when `expected` is the stored revision:
// a commit stores `document` (validated first) and answers it in compact form, a clear (no
// document) stores none and deletes the desktop options row. Any failure leaves the row as it was.
StoreResult write_state(ClockDatabase& store, std::string_view expected, const std::optional<common::Json>& document,
                        const WallClock& now);

// {"revision":…,"data":…} with "revision" first; the document as its compact text.
common::SecureString state_snapshot_text(const StateSnapshot& snapshot);

// The command's answer: the snapshot text, or the rejection with the error code.
desktop::Answer answer_state(StoreResult outcome);

// Runs `operation` on the open database under the store lock and answers after releasing it. A
// poisoned lock answers failed, a database that did not open the code kept from start.
template <class Operation>
StoreResult with_clock_store(State& state, Operation&& operation) {
  auto slot = state.store.lock();
  if (!slot) return common::fail(common::Code::failed);
  if (const auto* code = std::get_if<common::Code>(&**slot)) return common::fail(*code);
  return std::forward<Operation>(operation)(std::get<ClockDatabase>(**slot));
}

}  // namespace nimbrel::lib
