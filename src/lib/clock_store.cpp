#include "lib/clock_store.hpp"

#include <utility>

#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::lib {
namespace {

using common::Code;
using common::sqlite::Database;
using common::sqlite::Statement;
using common::sqlite::Step;

bool upsert_state(const Database& database, const std::string& revision, const std::optional<std::string>& data) {
  Statement upsert(database,
                   "INSERT INTO state(id, revision, data) VALUES(1, ?1, ?2) ON CONFLICT(id) DO UPDATE SET "
                   "revision=excluded.revision, data=excluded.data");
  if (!upsert.ok() || !upsert.bind_text(1, revision)) return false;
  const bool bound = data ? upsert.bind_text(2, *data) : upsert.bind_null(2);
  return bound && upsert.step() == Step::done;
}

}  // namespace

StoreResult fetch_state(const Database& database) {
  Statement select(database, "SELECT revision, data FROM state WHERE id=1");
  if (!select.ok()) return common::fail(Code::failed);
  const Step stepped = select.step();
  if (stepped == Step::done) return StateSnapshot{std::string(kEmptyRevision), std::nullopt};
  if (stepped != Step::row) return common::fail(Code::failed);

  // A revision that is not UTF-8 could not be written into the JSON answer.
  if (select.column_type(0) != SQLITE_TEXT) return common::fail(Code::failed);
  const std::string_view revision = select.column_text(0);
  if (!common::is_valid_utf8(revision)) return common::fail(Code::failed);

  StateSnapshot snapshot{std::string(revision), std::nullopt};
  switch (select.column_type(1)) {
    case SQLITE_NULL:
      return snapshot;
    case SQLITE_TEXT: {
      const std::string_view text = select.column_text(1);
      // Never a document the page could have committed; parsing it would take seconds.
      if (text.size() > validation::kMaxClockDocumentBytes) return common::fail(Code::invalid_data);
      if (!common::is_valid_utf8(text)) return common::fail(Code::failed);
      auto document = common::read_json(text);  // also refuses nesting deeper than 128 levels
      if (!document) return common::fail(Code::invalid_data);
      snapshot.data = std::move(*document);
      return snapshot;
    }
    default:
      return common::fail(Code::failed);
  }
}

StoreResult write_state(const Database& database, std::string_view expected, std::optional<common::Json> document,
                        const WallClock& now) {
  if (document && !validation::validate_clock_state(*document, now())) return common::fail(Code::invalid_data);

  // Rolls back on every way out unless committed.
  common::sqlite::Transaction transaction(database);
  if (!transaction.began()) return common::fail(Code::failed);

  const StoreResult current = fetch_state(database);
  const bool stored_invalid = current && current->data && !validation::validate_clock_state(*current->data, now());
  const bool reset = !document && expected == kResetRevision && (!current || stored_invalid);
  if (!reset) {
    if (!current) return common::fail(current.error());
    if (expected != current->revision) return common::fail(Code::conflict);
    if (stored_invalid) return common::fail(Code::invalid_data);
  }

  std::string revision = common::random_uuid_v4();
  std::optional<std::string> text;
  if (document) text = validation::clock_state_text(*document);  // present: the document was validated
  if (!upsert_state(database, revision, text)) return common::fail(Code::failed);
  if (!document && !database.execute("DELETE FROM desktop_options")) return common::fail(Code::failed);
  if (!transaction.commit()) return common::fail(Code::failed);
  return StateSnapshot{std::move(revision), std::move(document)};
}

std::string state_snapshot_text(const StateSnapshot& snapshot) {
  return "{\"revision\":" + common::Json(snapshot.revision).dump() +
         ",\"data\":" + (snapshot.data ? snapshot.data->dump() : std::string("null")) + "}";
}

desktop::Answer answer_state(StoreResult outcome) {
  if (!outcome) return common::fail(outcome.error());
  return desktop::json_text(state_snapshot_text(*outcome));
}

}  // namespace nimbrel::lib
