/*
 * Loads and saves the desktop options as JSON text in row 1 of desktop_options. Reading falls back
 * to all-false Options on any failure; writing upserts the row with the output of options_to_json.
 */
#include "lib/options_store.hpp"

#include <string>

#include "lib/options_json.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::lib {

using common::sqlite::Statement;
using common::sqlite::Step;

Options read_stored_options(const StoreSlot& slot) {
  const auto* store = std::get_if<ClockDatabase>(&slot);
  if (store == nullptr) return {};
  Statement select(store->database, "SELECT data FROM desktop_options WHERE id=1");
  if (!select.ok()) return {};
  // A missing row, or a NULL or non-text column, yields the defaults rather than an error.
  if (select.step() != Step::row || select.column_type(0) != SQLITE_TEXT) return {};
  // Stored text is bounded before it is parsed, as the clock document is.
  const std::string_view text = select.column_text(0);
  if (text.size() > validation::kMaxClockDocumentBytes) return {};
  auto stored = read_options_text(text);
  return stored ? *stored : Options{};
}

bool write_stored_options(const common::sqlite::Database& database, const Options& options) {
  Statement upsert(database,
                   "INSERT INTO desktop_options(id,data) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET "
                   "data=excluded.data");
  // Evaluation short-circuits: a failed prepare skips binding, and a failed bind skips the step.
  // An upsert that returns no rows ends in done.
  return upsert.ok() && upsert.bind_text(1, options_to_json(options)) && upsert.step() == Step::done;
}

}  // namespace nimbrel::lib
