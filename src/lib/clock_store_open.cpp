#include <optional>

#include "common/private_files.hpp"
#include "lib/clock_store.hpp"

namespace nimbrel::lib {
namespace {

using common::Code;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), revision TEXT NOT NULL, data TEXT); "
    "CREATE TABLE IF NOT EXISTS desktop_options (id INTEGER PRIMARY KEY CHECK(id=1), data TEXT NOT NULL); "
    "PRAGMA user_version=1;";

// Another process may have made its tables since the version was first read (a newer one, its
// newer schema), so it is read again under the write lock and only a file still at 0 is set up.
std::optional<Code> create_schema(const common::sqlite::Database& database) {
  common::sqlite::Transaction transaction(database);  // rolls back on every early return
  if (!transaction.began()) return Code::failed;
  const auto version = database.user_version();
  if (!version) return Code::failed;
  if (*version > 1) return Code::invalid_data;
  if (*version == 1) return std::nullopt;
  if (!database.execute(kSchema) || !transaction.commit()) return Code::failed;
  return std::nullopt;
}

}  // namespace

StoreSlot open_clock_store(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return Code::unavailable;
  // Owner-only, and narrowed again when an earlier run left them readable by others.
  const auto file = *data_dir / "clock.sqlite";
  if (!common::prepare_private_folder(*data_dir) || !common::prepare_private_file(file)) return Code::unavailable;

  auto opened = common::sqlite::open_database(file);
  if (opened.error == common::sqlite::OpenError::cannot_open) return Code::unavailable;
  if (opened.error) return Code::failed;
  const common::sqlite::Database& database = opened.database;

  // A newer schema is never touched, not even by a pragma: they wait until the version is
  // settled, for a new file inside the write transaction that reads it again.
  const auto version = database.user_version();
  if (!version) return Code::failed;
  if (*version > 1) return Code::invalid_data;
  if (*version == 0) {
    if (const auto refused = create_schema(database)) return *refused;
  }
  if (!common::sqlite::apply_shared_pragmas(database)) return Code::failed;
  return ClockDatabase{std::move(opened.database), std::nullopt};
}

}  // namespace nimbrel::lib
