#pragma once
// The stored desktop options row of the clock database.
#include "common/sqlite.hpp"
#include "lib/options.hpp"
#include "lib/state.hpp"

namespace nimbrel::lib {

// The stored options; all false when the store did not open, there is no row, the statement
// fails or the text is not a valid options document. Nothing is written back.
Options read_stored_options(const StoreSlot& slot);

// Writes the row (outside any explicit transaction). False when the statement fails.
bool write_stored_options(const common::sqlite::Database& database, const Options& options);

}  // namespace nimbrel::lib
