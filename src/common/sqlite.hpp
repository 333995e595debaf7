#pragma once
// The one SQLite layer: a move-only connection, prepared statements, and an immediate
// transaction that rolls back on every way out unless it was committed. Both databases open
// through `open_database`, which applies the settings they share.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace nimbrel::common::sqlite {

class Database {
 public:
  Database() = default;
  explicit Database(sqlite3* connection) : connection_(connection) {}
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  // Closes the connection; one with statements still open closes when the last is finalized.
  ~Database();

  sqlite3* handle() const { return connection_; }
  explicit operator bool() const { return connection_ != nullptr; }

  // Runs one or more statements that return no rows.
  bool execute(const char* sql) const;
  bool in_transaction() const;
  // The schema number; nothing when it cannot be read or lies outside 0..UINT32_MAX.
  std::optional<std::uint32_t> user_version() const;
  // The rows that the connection's last finished INSERT, UPDATE or DELETE changed.
  std::int64_t changes() const;

 private:
  sqlite3* connection_ = nullptr;
};

enum class OpenError { cannot_open, cannot_configure };

struct Opened {
  Database database;
  std::optional<OpenError> error;  // set when `database` is empty or not configured
};

// Opens (creating when missing) read-write with URI names and extended result codes, and sets
// the 3000 ms busy timeout. The pragmas are left to `apply_shared_pragmas`, because a file of a
// newer schema must be left untouched. The database file and its rollback journal are never
// reached through a link: a link in either place is `cannot_open` (SQLite itself opens every
// file of the database without following one). Links among the folders above are followed.
Opened open_database(const std::filesystem::path& path);

// secure_delete on and the rollback journal deleted after each transaction.
bool apply_shared_pragmas(const Database& database);

enum class Step { row, done, error };

class Statement {
 public:
  Statement(const Database& database, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }

  // Parameters are 1-based, as in the SQL text; the values are copied.
  bool bind_text(int index, std::string_view text);
  bool bind_blob(int index, std::span<const unsigned char> bytes);
  bool bind_int64(int index, std::int64_t value);
  bool bind_null(int index);

  Step step();

  // Columns are 0-based; the views live until the next step.
  int column_type(int column) const;
  std::string_view column_text(int column) const;
  std::span<const unsigned char> column_blob(int column) const;
  std::int64_t column_int64(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// "BEGIN IMMEDIATE" at construction; "ROLLBACK" at destruction when still open. A failed rollback
// changes nothing that the caller answers.
class Transaction {
 public:
  explicit Transaction(const Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool began() const { return began_; }
  bool commit();

 private:
  const Database& database_;
  bool began_ = false;
};

// The size in bytes of the text or blob in `column` of the row `rowid`, taken from the row's header
// without reading the value (incremental blob I/O): nothing when the row is missing or the value
// is neither text nor blob.
std::optional<std::int64_t> value_bytes(const Database& database, const char* table, const char* column,
                                        std::int64_t rowid);

// Rolls back only when the connection is inside a transaction; ignores a failure.
void rollback_if_open(const Database& database);

}  // namespace nimbrel::common::sqlite
