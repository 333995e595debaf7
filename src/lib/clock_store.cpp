#include "lib/clock_store.hpp"

#include <sqlite3.h>

#include <utility>

#include "common/utf8.hpp"
#include "common/uuid.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::lib {
namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  bool ok_ = false;
};

// Rolls back whatever the transaction still holds on every way out, success included (after a
// COMMIT there is nothing left). A failing rollback changes no answer.
class TransactionGuard {
 public:
  explicit TransactionGuard(sqlite3* db) : db_(db) {}
  ~TransactionGuard() {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;

 private:
  sqlite3* db_;
};

std::string_view column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  return text == nullptr ? std::string_view() : std::string_view(text, size);
}

bool execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool upsert_state(sqlite3* db, const std::string& revision, const std::optional<std::string>& data) {
  Statement upsert(db,
                   "INSERT INTO state(id, revision, data) VALUES(1, ?1, ?2) ON CONFLICT(id) DO UPDATE SET "
                   "revision=excluded.revision, data=excluded.data");
  if (!upsert.ok()) return false;
  if (sqlite3_bind_text(upsert.get(), 1, revision.data(), static_cast<int>(revision.size()), SQLITE_STATIC) !=
      SQLITE_OK) {
    return false;
  }
  const int bound = data ? sqlite3_bind_text64(upsert.get(), 2, data->data(), data->size(), SQLITE_STATIC, SQLITE_UTF8)
                         : sqlite3_bind_null(upsert.get(), 2);
  return bound == SQLITE_OK && sqlite3_step(upsert.get()) == SQLITE_DONE;
}

}  // namespace

StoreResult fetch_state(ClockDatabase& database) {
  Statement select(database.handle(), "SELECT revision, data FROM state WHERE id=1");
  if (!select.ok()) return common::fail("failed");
  const int stepped = sqlite3_step(select.get());
  if (stepped == SQLITE_DONE) return StateSnapshot{std::string(kEmptyRevision), std::nullopt};
  if (stepped != SQLITE_ROW) return common::fail("failed");

  // A revision that is not UTF-8 could not be written into the JSON answer.
  if (sqlite3_column_type(select.get(), 0) != SQLITE_TEXT) return common::fail("failed");
  const std::string_view revision = column_text(select.get(), 0);
  if (!common::is_valid_utf8(revision)) return common::fail("failed");

  StateSnapshot snapshot{std::string(revision), std::nullopt};
  switch (sqlite3_column_type(select.get(), 1)) {
    case SQLITE_NULL:
      return snapshot;
    case SQLITE_TEXT: {
      const std::string_view text = column_text(select.get(), 1);
      if (!common::is_valid_utf8(text)) return common::fail("failed");
      auto document = common::read_json(text);  // also refuses nesting deeper than 128 levels
      if (!document) return common::fail("invalid-data");
      snapshot.data = std::move(*document);
      return snapshot;
    }
    default:
      return common::fail("failed");
  }
}

StoreResult write_state(ClockDatabase& database, std::string_view expected, std::optional<common::Json> document,
                        const WallClock& now) {
  if (document && !validation::validate_clock_state(*document, now())) return common::fail("invalid-data");

  sqlite3* db = database.handle();
  if (!execute(db, "BEGIN IMMEDIATE")) return common::fail("failed");
  TransactionGuard transaction(db);

  const StoreResult current = fetch_state(database);
  const bool stored_invalid = current && current->data && !validation::validate_clock_state(*current->data, now());
  const bool reset = !document && expected == kResetRevision && (!current || stored_invalid);
  if (!reset) {
    if (!current) return common::fail(current.error());
    if (expected != current->revision) return common::fail("conflict");
    if (stored_invalid) return common::fail("invalid-data");
  }

  std::string revision = common::random_uuid_v4();
  std::optional<std::string> text;
  if (document) text = validation::clock_state_text(*document);  // present: the document was validated
  if (!upsert_state(db, revision, text)) return common::fail("failed");
  if (!document && !execute(db, "DELETE FROM desktop_options")) return common::fail("failed");
  if (!execute(db, "COMMIT")) return common::fail("failed");
  return StateSnapshot{std::move(revision), std::move(document)};
}

std::string state_snapshot_text(const StateSnapshot& snapshot) {
  return "{\"revision\":" + common::Json(snapshot.revision).dump() +
         ",\"data\":" + (snapshot.data ? snapshot.data->dump() : std::string("null")) + "}";
}

Answer answer_state(StoreResult outcome) {
  if (!outcome) return common::fail(outcome.error());
  return JsonText{state_snapshot_text(*outcome)};
}

}  // namespace nimbrel::lib
