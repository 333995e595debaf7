#include "logging_service/vault_database.hpp"

#include <algorithm>

#include "common/private_files.hpp"
#include "logging_service/vault_token.hpp"

namespace nimbrel::logging_service {

using common::Code;
using common::Result;
using common::fail;
namespace sqlite = common::sqlite;

namespace {

// The CHECK on id keeps the table to one row. Setting user_version in the same script means the
// committed file shows version 1 exactly when it has the table. The salt, nonce and ciphertext
// columns may be NULL, which is how the off state is stored.
constexpr char kCreateSchema[] =
    "CREATE TABLE record_vault(id INTEGER PRIMARY KEY CHECK(id=1), format INTEGER NOT NULL, revision TEXT NOT NULL, "
    "epoch TEXT NOT NULL, salt BLOB, nonce BLOB, ciphertext BLOB); PRAGMA user_version=1;";

// Another process may have created the table since the version was first read, so it is read
// again under the write lock and only a file still at 0 gets the table and its row.
Result<void, Code> create_schema(const sqlite::Database& db, const common::crypto::RandomSource& random) {
  sqlite::Transaction transaction(db);  // rolls back on every early return
  if (!transaction.began()) return fail(Code::failed);
  const auto version = db.user_version();
  if (!version) return fail(Code::failed);
  // A version raised to 2 between the two reads is refused just as it would be in
  // open_vault_database.
  if (*version >= 2) return fail(Code::protected_version);
  // Another process has already created the table, so there is nothing to write.
  if (*version == 1) return {};
  if (!db.execute(kCreateSchema)) return fail(Code::failed);
  // A random failure here returns before commit, so the CREATE TABLE is rolled back together with
  // everything else.
  auto revision = fresh_token(random);
  if (!revision.ok()) return fail(revision.error());
  auto epoch = fresh_token(random);
  if (!epoch.ok()) return fail(epoch.error());
  // The sealed columns stay NULL, so a new vault starts in the shape read_vault_meta reads as off.
  sqlite::Statement insert(db, "INSERT INTO record_vault(id,format,revision,epoch) VALUES(1,1,?1,?2)");
  if (!insert.ok() || !insert.bind_text(1, *revision) || !insert.bind_text(2, *epoch) ||
      insert.step() != sqlite::Step::done || !transaction.commit()) {
    return fail(Code::failed);
  }
  return {};
}

// Runs one UPDATE of the row; it must change exactly that row.
Result<void, Code> update_row(const sqlite::Database& db, sqlite::Statement& statement) {
  // step reports done even when no row matched, so the change count is what catches a missing row
  // (0 changes).
  if (statement.step() != sqlite::Step::done || db.changes() != 1) return fail(Code::failed);
  return {};
}

// The span must be no longer than N; read_vault_meta checks the exact lengths of 16 and 24 before
// calling this.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, std::span<const unsigned char> bytes) {
  std::copy(bytes.begin(), bytes.end(), target.begin());
}

}  // namespace

Result<sqlite::Database, Code> open_vault_database(const std::filesystem::path& app_data_dir,
                                                   const common::crypto::RandomSource& random) {
  const std::filesystem::path folder = app_data_dir / "logging";
  const std::filesystem::path file = folder / "records.sqlite";
  if (!common::prepare_private_folder(folder) || !common::prepare_private_file(file)) return fail(Code::failed);

  auto opened = sqlite::open_database(file);
  if (opened.error) return fail(Code::failed);
  sqlite::Database db = std::move(opened.database);

  // A newer layout is left exactly as it is: no pragma, no write. The pragmas wait until the
  // version is settled, for a new file inside the write transaction that reads it again.
  const auto version = db.user_version();
  if (!version) return fail(Code::failed);
  if (*version >= 2) return fail(Code::protected_version);
  // Version 0 means a new file; create_schema may then find version 1 because another process won
  // the race, which is accepted.
  if (*version == 0) {
    auto created = create_schema(db, random);
    if (!created.ok()) return fail(created.error());
  }
  if (!sqlite::apply_shared_pragmas(db)) return fail(Code::failed);

  // The row is read only as a check and the result is dropped, so a malformed row or an unknown
  // format fails start-up.
  auto meta = read_vault_meta(db);
  if (!meta.ok()) return fail(meta.error());
  return db;
}

// The version is checked on every call, not only at open, so a file whose version changed
// afterwards is refused.
Result<VaultMeta, Code> read_vault_meta(const sqlite::Database& db) {
  const auto version = db.user_version();
  if (!version) return fail(Code::failed);
  if (*version != 1) return fail(Code::protected_version);

  VaultMeta meta;
  {
    // Lengths first, so an oversized ciphertext is refused before it is read.
    sqlite::Statement row(db,
                          "SELECT format, revision, epoch, length(salt), length(nonce), length(ciphertext) FROM "
                          "record_vault WHERE id=1");
    if (!row.ok() || row.step() != sqlite::Step::row) return fail(Code::failed);
    // The format must be the integer 1; a text value or any other number gives protected_version
    // rather than invalid_data.
    if (row.column_type(0) != SQLITE_INTEGER || row.column_int64(0) != 1) return fail(Code::protected_version);
    meta.revision = row.column_text(1);
    meta.epoch = row.column_text(2);
    // Only the length is checked, and it must be 36, matching what fresh_token writes.
    if (meta.revision.size() != kTokenChars || meta.epoch.size() != kTokenChars) return fail(Code::invalid_data);

    const bool salt_null = row.column_type(3) == SQLITE_NULL;
    const bool nonce_null = row.column_type(4) == SQLITE_NULL;
    const bool ciphertext_null = row.column_type(5) == SQLITE_NULL;
    // All three sealed columns NULL is the off state; a NULL salt next to a present nonce or
    // ciphertext is malformed.
    if (salt_null) {
      if (!nonce_null || !ciphertext_null) return fail(Code::invalid_data);
      return meta;
    }
    // 16 bytes is the smallest ciphertext (an empty document plus its tag), and the largest is
    // 33,554,432 + 16 = 33,554,448.
    const std::int64_t ciphertext_length = row.column_int64(5);
    if (nonce_null || ciphertext_null || row.column_int64(3) != 16 || row.column_int64(4) != 24 ||
        ciphertext_length < 16 || ciphertext_length > static_cast<std::int64_t>(kMaxCiphertextBytes)) {
      return fail(Code::invalid_data);
    }
  }

  sqlite::Statement blobs(db, "SELECT salt, nonce, ciphertext FROM record_vault WHERE id=1");
  if (!blobs.ok() || blobs.step() != sqlite::Step::row) return fail(Code::failed);
  const auto salt = blobs.column_blob(0);
  const auto nonce = blobs.column_blob(1);
  const auto ciphertext = blobs.column_blob(2);
  // The lengths above count characters for a text value, so the bytes are checked again.
  if (salt.size() != 16 || nonce.size() != 24 || ciphertext.size() < 16 || ciphertext.size() > kMaxCiphertextBytes) {
    return fail(Code::invalid_data);
  }
  Sealed sealed;
  copy_into(sealed.salt, salt);
  copy_into(sealed.nonce, nonce);
  sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
  meta.sealed = std::move(sealed);
  return meta;
}

// Revision, epoch and every sealed column change in one statement. A ciphertext is therefore never
// stored next to a revision other than the one it was sealed under, which the associated data
// binds.
Result<void, Code> write_vault(const sqlite::Database& db, std::string_view revision, std::string_view epoch,
                               const Sealed& sealed) {
  sqlite::Statement update(db, "UPDATE record_vault SET revision=?1, epoch=?2, salt=?3, nonce=?4, ciphertext=?5 WHERE id=1");
  if (!update.ok() || !update.bind_text(1, revision) || !update.bind_text(2, epoch) || !update.bind_blob(3, sealed.salt) ||
      !update.bind_blob(4, sealed.nonce) || !update.bind_blob(5, sealed.ciphertext)) {
    return fail(Code::failed);
  }
  return update_row(db, update);
}

// Revision, salt and ciphertext are kept, so the sealed document still opens: the associated data
// binds the revision and salt, not the epoch.
Result<void, Code> write_epoch(const sqlite::Database& db, std::string_view epoch) {
  sqlite::Statement update(db, "UPDATE record_vault SET epoch=?1 WHERE id=1");
  if (!update.ok() || !update.bind_text(1, epoch)) return fail(Code::failed);
  return update_row(db, update);
}

// All three sealed columns are cleared together, the only NULL pattern read_vault_meta accepts.
Result<void, Code> wipe_vault(const sqlite::Database& db, std::string_view revision, std::string_view epoch) {
  sqlite::Statement update(db,
                           "UPDATE record_vault SET revision=?1, epoch=?2, salt=NULL, nonce=NULL, ciphertext=NULL WHERE id=1");
  if (!update.ok() || !update.bind_text(1, revision) || !update.bind_text(2, epoch)) return fail(Code::failed);
  return update_row(db, update);
}

}  // namespace nimbrel::logging_service
