#pragma once
// The records database "records.sqlite" in the folder "logging" of the application data folder:
// one table, one row. The writers below run bare statements; their callers hold the immediate
// transaction (common::sqlite::Transaction) around the read of the row and the write.
#include <filesystem>
#include <string_view>

#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/sqlite.hpp"
#include "logging_service/vault_meta.hpp"

namespace nimbrel::logging_service {

// The start-up step: folder 0700, file 0600, the connection configured, a new file given its table
// and its row with fresh tokens, and the row read back once. Any code leaves the tracker
// unavailable for the run; a file of a newer schema (protected_version) is left untouched.
common::Result<common::sqlite::Database, common::Code> open_vault_database(
    const std::filesystem::path& app_data_dir, const common::crypto::RandomSource& random);

// failed for SQLite failures, protected_version for a newer schema or format, invalid_data for a
// malformed row.
common::Result<VaultMeta, common::Code> read_vault_meta(const common::sqlite::Database& db);

common::Result<void, common::Code> write_vault(const common::sqlite::Database& db, std::string_view revision,
                                               std::string_view epoch, const Sealed& sealed);
common::Result<void, common::Code> write_epoch(const common::sqlite::Database& db, std::string_view epoch);
// Back to off: the sealed columns become NULL.
common::Result<void, common::Code> wipe_vault(const common::sqlite::Database& db, std::string_view revision,
                                              std::string_view epoch);

}  // namespace nimbrel::logging_service
