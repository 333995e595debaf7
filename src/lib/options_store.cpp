#include "lib/options_store.hpp"

#include <sqlite3.h>

#include <string>

#include "lib/options_json.hpp"

namespace nimbrel::lib {

Options read_stored_options(const StoreSlot& slot) {
  const auto* database = std::get_if<ClockDatabase>(&slot);
  if (database == nullptr) return {};
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database->handle(), "SELECT data FROM desktop_options WHERE id=1", -1, &statement,
                         nullptr) != SQLITE_OK) {
    return {};
  }
  Options options;
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
    if (auto stored = read_options_text(std::string_view(text, size))) options = *stored;
  }
  sqlite3_finalize(statement);
  return options;
}

bool write_stored_options(ClockDatabase& database, const Options& options) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database.handle(),
                         "INSERT INTO desktop_options(id,data) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET "
                         "data=excluded.data",
                         -1, &statement, nullptr) != SQLITE_OK) {
    return false;
  }
  const std::string text = options_to_json(options);
  const bool written =
      sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_finalize(statement);
  return written;
}

}  // namespace nimbrel::lib
