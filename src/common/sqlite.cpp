#include "common/sqlite.hpp"

#include <sys/stat.h>

#include <limits>
#include <utility>

namespace nimbrel::common::sqlite {

Database::Database(Database&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  // Swapping hands the old connection to the source, whose destructor closes it.
  std::swap(connection_, other.connection_);
  return *this;
}

Database::~Database() {
  // sqlite3_close would refuse (and leave open) a connection whose statements are still open.
  if (connection_ != nullptr) sqlite3_close_v2(connection_);
}

bool Database::execute(const char* sql) const {
  return sqlite3_exec(connection_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite leaves autocommit mode only between BEGIN and its COMMIT or ROLLBACK, so zero means a
// transaction is open.
bool Database::in_transaction() const { return sqlite3_get_autocommit(connection_) == 0; }

std::optional<std::uint32_t> Database::user_version() const {
  Statement statement(*this, "PRAGMA user_version");
  if (!statement.ok() || statement.step() != Step::row) return std::nullopt;
  const std::int64_t stored = statement.column_int64(0);
  // A stored -1 or 2^32 lies outside the range and answers nothing instead of wrapping around.
  if (stored < 0 || stored > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(stored);
}

std::int64_t Database::changes() const { return sqlite3_changes64(connection_); }

Opened open_database(const std::filesystem::path& path) {
  // SQLite's NOFOLLOW refuses a link anywhere in the name, so the folders are resolved first.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return {Database(), OpenError::cannot_open};
  // canonical needs the folder to exist; the file itself may still be missing, so only its name is
  // appended.
  const auto folder = std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return {Database(), OpenError::cannot_open};
  const std::filesystem::path file = folder / path.filename();
  // SQLite would fail every read through a journal link that names a file, and every write
  // through one that dangles; neither is ever a journal it wrote.
  struct stat journal {};
  // lstat examines the link itself, so a dangling one is caught too; a missing journal lets the
  // open go on.
  if (::lstat((file.native() + "-journal").c_str(), &journal) == 0 && S_ISLNK(journal.st_mode)) {
    return {Database(), OpenError::cannot_open};
  }

  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
  Database database(raw);  // a failed open still hands out a handle that must be closed
  if (opened != SQLITE_OK) return {Database(), OpenError::cannot_open};
  if (sqlite3_extended_result_codes(raw, 1) != SQLITE_OK || sqlite3_busy_timeout(raw, 3000) != SQLITE_OK) {
    return {std::move(database), OpenError::cannot_configure};
  }
  return {std::move(database), std::nullopt};
}

std::optional<std::int64_t> value_bytes(const Database& database, const char* table, const char* column,
                                        std::int64_t rowid) {
  sqlite3_blob* blob = nullptr;
  const int opened = sqlite3_blob_open(database.handle(), "main", table, column, rowid, 0, &blob);
  std::optional<std::int64_t> bytes;
  if (opened == SQLITE_OK) bytes = sqlite3_blob_bytes(blob);
  sqlite3_blob_close(blob);  // harmless on the null handle a failed open leaves
  return bytes;
}

bool apply_shared_pragmas(const Database& database) {
  return database.execute("PRAGMA secure_delete=ON; PRAGMA journal_mode=DELETE;");
}

Statement::Statement(const Database& database, const char* sql) {
  // Length -1 reads the SQL up to its terminating NUL; on failure statement_ is left null, so ok()
  // reports it.
  if (sqlite3_prepare_v2(database.handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

bool Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view may end right after the call.
  return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bind_blob(int index, std::span<const unsigned char> bytes) {
  // A zero-length blob still binds as a blob, not as NULL.
  static const unsigned char kNothing = 0;
  // kNothing only supplies a non-null pointer; with a size of 0 its byte is never read.
  const void* data = bytes.empty() ? &kNothing : bytes.data();
  return sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind_int64(int index, std::int64_t value) {
  return sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

bool Statement::bind_null(int index) { return sqlite3_bind_null(statement_, index) == SQLITE_OK; }

Step Statement::step() {
  // A busy timeout, a constraint failure and misuse all collapse into Step::error.
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW: return Step::row;
    case SQLITE_DONE: return Step::done;
    default: return Step::error;
  }
}

int Statement::column_type(int column) const { return sqlite3_column_type(statement_, column); }

std::string_view Statement::column_text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  // The size is read after the text so that it counts the UTF-8 form just produced; a NULL column
  // gives an empty view, as does ''.
  return text == nullptr ? std::string_view() : std::string_view(text, size);
}

std::span<const unsigned char> Statement::column_blob(int column) const {
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  // A zero-length blob also yields a null pointer, so it reads as an empty span, just like NULL.
  return bytes == nullptr ? std::span<const unsigned char>() : std::span<const unsigned char>(bytes, size);
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(statement_, column); }

Transaction::Transaction(const Database& database) : database_(database) {
  // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so a later write
  // cannot fail on a lock upgrade.
  began_ = database_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // Only a transaction this object began is rolled back; after a successful commit the connection
  // is back in autocommit, so nothing is undone.
  if (began_) rollback_if_open(database_);
}

bool Transaction::commit() {
  if (!began_) return false;
  // When a failed COMMIT leaves the transaction open, the destructor rolls it back.
  return database_.execute("COMMIT");
}

void rollback_if_open(const Database& database) {
  if (database.in_transaction()) database.execute("ROLLBACK");
}

}  // namespace nimbrel::common::sqlite
