#include "common/private_files.hpp"
#include "lib/clock_store.hpp"

namespace nimbrel::lib {
namespace {

using common::Code;

constexpr const char* kSchema =
    "BEGIN IMMEDIATE; "
    "CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), revision TEXT NOT NULL, data TEXT); "
    "CREATE TABLE IF NOT EXISTS desktop_options (id INTEGER PRIMARY KEY CHECK(id=1), data TEXT NOT NULL); "
    "PRAGMA user_version=1; "
    "COMMIT;";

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
  if (!common::sqlite::apply_shared_pragmas(database)) return Code::failed;

  const auto version = database.user_version();
  if (!version) return Code::failed;
  if (*version == 0) {
    if (!database.execute(kSchema)) {
      common::sqlite::rollback_if_open(database);
      return Code::failed;
    }
  } else if (*version > 1) {
    return Code::invalid_data;  // a newer schema is never touched
  }
  return ClockDatabase{std::move(opened.database), std::nullopt};
}

}  // namespace nimbrel::lib
