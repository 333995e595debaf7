#include "lib/clock_store.hpp"

#include <cstdint>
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

bool upsert_state(const Database& database, const std::string& revision, std::optional<std::string_view> data) {
  Statement upsert(database,
                   "INSERT INTO state(id, revision, data) VALUES(1, ?1, ?2) ON CONFLICT(id) DO UPDATE SET "
                   "revision=excluded.revision, data=excluded.data");
  if (!upsert.ok() || !upsert.bind_text(1, revision)) return false;
  const bool bound = data ? upsert.bind_text(2, *data) : upsert.bind_null(2);
  return bound && upsert.step() == Step::done;
}

// The row is read in two steps, so that a document longer than any the page can commit is refused
// by its length, taken from the row's header, before its text is read: 64 MiB took a third of a
// second. The head statement stays on its row until both are done, which keeps the two reads in
// one read transaction.
constexpr const char* kSelectHead = "SELECT revision, typeof(data) FROM state WHERE id=1";
constexpr const char* kSelectData = "SELECT data FROM state WHERE id=1";

struct RowStatements {
  explicit RowStatements(const Database& database) : head(database, kSelectHead), data(database, kSelectData) {}
  Statement head;
  Statement data;
};

// The state row, its texts seen in the statements (until they step again or end).
struct StoredRow {
  std::string_view revision;
  std::optional<std::string_view> data;
};

common::Result<StoredRow, Code> read_row(const Database& database, RowStatements& row) {
  if (!row.head.ok() || !row.data.ok()) return common::fail(Code::failed);
  const Step stepped = row.head.step();
  if (stepped == Step::done) return StoredRow{kEmptyRevision, std::nullopt};
  if (stepped != Step::row) return common::fail(Code::failed);

  // A revision that is not UTF-8 could not be written into the JSON answer.
  if (row.head.column_type(0) != SQLITE_TEXT) return common::fail(Code::failed);
  const std::string_view revision = row.head.column_text(0);
  if (!common::is_valid_utf8(revision)) return common::fail(Code::failed);

  const std::string_view type = row.head.column_text(1);
  if (type == "null") return StoredRow{revision, std::nullopt};
  if (type != "text") return common::fail(Code::failed);
  // Never a document the page could have committed; parsing it would take seconds.
  const auto bytes = common::sqlite::value_bytes(database, "state", "data", 1);
  if (!bytes) return common::fail(Code::failed);
  if (*bytes > static_cast<std::int64_t>(validation::kMaxClockDocumentBytes)) return common::fail(Code::invalid_data);
  if (row.data.step() != Step::row || row.data.column_type(0) != SQLITE_TEXT) return common::fail(Code::failed);
  const std::string_view text = row.data.column_text(0);
  if (!common::is_valid_utf8(text)) return common::fail(Code::failed);
  return StoredRow{revision, text};
}

// Whether a stored document is valid at the reading of the clock, and its compact text when the
// stored one is spelt otherwise (written by another program).
struct Judgement {
  bool valid = false;
  std::optional<std::string> respelt;
};

// Judges the stored `text`; "invalid-data" when it is not JSON. Whether a document is valid
// depends on its text and, once it passed the other rules, only on the clock reading being no
// earlier than its latest instant; so a text the store already checked is only compared, byte for
// byte, and never parsed again.
common::Result<Judgement, Code> judge_stored(ClockDatabase& store, std::string_view text, const WallClock& now) {
  if (store.checked && store.checked->text == text) return Judgement{store.checked->valid_from <= now(), std::nullopt};
  auto value = common::read_json(text);  // also refuses nesting deeper than 128 levels
  if (!value) return common::fail(Code::invalid_data);
  auto checked = validation::check_clock_state(*value);
  if (!checked) return Judgement{false, std::nullopt};
  const bool valid = checked->valid_from <= now();
  // Only a text spelt as this store writes it is kept; another writer's spelling is judged afresh.
  if (checked->text != text) return Judgement{valid, std::move(checked->text)};
  store.checked = std::move(checked);
  return Judgement{valid, std::nullopt};
}

}  // namespace

StoreResult fetch_state(const Database& database) {
  RowStatements statements(database);
  const auto row = read_row(database, statements);
  if (!row) return common::fail(row.error());
  StateSnapshot snapshot{std::string(row->revision), std::nullopt};
  if (row->data) snapshot.data = std::string(*row->data);
  return snapshot;
}

StoreResult fetch_valid_state(ClockDatabase& store, const WallClock& now) {
  auto current = fetch_state(store.database);
  if (!current || !current->data) return current;
  auto judged = judge_stored(store, *current->data, now);
  if (!judged || !judged->valid) return common::fail(Code::invalid_data);
  if (judged->respelt) current->data = std::move(judged->respelt);
  return current;
}

StoreResult write_state(ClockDatabase& store, std::string_view expected, const std::optional<common::Json>& document,
                        const WallClock& now) {
  std::optional<validation::CheckedClockState> checked;
  if (document) {
    checked = validation::check_clock_state(*document);
    if (!checked || checked->valid_from > now()) return common::fail(Code::invalid_data);
  }

  // Rolls back on every way out unless committed.
  common::sqlite::Transaction transaction(store.database);
  if (!transaction.began()) return common::fail(Code::failed);

  {
    // The stored text is only looked at, in place; the statements end before the write.
    RowStatements statements(store.database);
    const auto current = read_row(store.database, statements);
    common::Result<Judgement, Code> stored = Judgement{true, std::nullopt};
    if (current && current->data) stored = judge_stored(store, *current->data, now);
    const bool bad = !current || !stored || !stored->valid;
    const bool reset = !document && expected == kResetRevision && bad;
    if (!reset) {
      if (!current) return common::fail(current.error());
      if (!stored) return common::fail(stored.error());
      if (expected != current->revision) return common::fail(Code::conflict);
      if (!stored->valid) return common::fail(Code::invalid_data);
    }
  }

  std::string revision = common::random_uuid_v4();
  std::optional<std::string_view> text;
  if (checked) text = checked->text;
  if (!upsert_state(store.database, revision, text)) return common::fail(Code::failed);
  if (!document && !store.database.execute("DELETE FROM desktop_options")) return common::fail(Code::failed);
  if (!transaction.commit()) return common::fail(Code::failed);
  StateSnapshot snapshot{std::move(revision), std::nullopt};
  if (checked) snapshot.data = checked->text;
  store.checked = std::move(checked);
  return snapshot;
}

common::SecureString state_snapshot_text(const StateSnapshot& snapshot) {
  const std::string revision = common::Json(snapshot.revision).dump();
  const std::string_view data = snapshot.data ? std::string_view(*snapshot.data) : std::string_view("null");
  constexpr std::string_view kHead = "{\"revision\":", kMiddle = ",\"data\":";
  // Built in one allocation: the document may be a megabyte.
  common::SecureString text;
  text.reserve(kHead.size() + revision.size() + kMiddle.size() + data.size() + 1);
  text.append(kHead).append(revision).append(kMiddle).append(data).append("}");
  return text;
}

desktop::Answer answer_state(StoreResult outcome) {
  if (!outcome) return common::fail(outcome.error());
  return desktop::JsonText{state_snapshot_text(*outcome)};
}

}  // namespace nimbrel::lib
