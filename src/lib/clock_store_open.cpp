#include <sqlite3.h>

#include <system_error>

#include "lib/clock_store.hpp"

namespace nimbrel::lib {
namespace {

constexpr const char* kSchema =
    "BEGIN IMMEDIATE; "
    "CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), revision TEXT NOT NULL, data TEXT); "
    "CREATE TABLE IF NOT EXISTS desktop_options (id INTEGER PRIMARY KEY CHECK(id=1), data TEXT NOT NULL); "
    "PRAGMA user_version=1; "
    "COMMIT;";

// Reads user_version; nothing when it cannot be read or is negative.
std::optional<std::uint32_t> schema_version(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<std::uint32_t> version;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const sqlite3_int64 stored = sqlite3_column_int64(statement, 0);
    if (stored >= 0 && stored <= UINT32_MAX) version = static_cast<std::uint32_t>(stored);
  }
  sqlite3_finalize(statement);
  return version;
}

}  // namespace

StoreSlot open_clock_store(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return std::string("unavailable");
  std::error_code error;
  std::filesystem::create_directories(*data_dir, error);
  if (error) return std::string("unavailable");

  sqlite3* raw = nullptr;
  const auto path = (*data_dir / "clock.sqlite").string();
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  ClockDatabase database(raw);  // closes the connection on every early return
  if (opened != SQLITE_OK) return std::string("unavailable");

  if (sqlite3_busy_timeout(raw, 3000) != SQLITE_OK) return std::string("failed");
  if (sqlite3_exec(raw, "PRAGMA secure_delete=ON; PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    return std::string("failed");
  }
  const auto version = schema_version(raw);
  if (!version) return std::string("failed");
  if (*version == 0) {
    if (sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
      return std::string("failed");
    }
  } else if (*version > 1) {
    return std::string("invalid-data");  // a newer schema is never touched
  }
  return database;
}

}  // namespace nimbrel::lib
