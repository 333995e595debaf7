#pragma once
// The records document as the text that is encrypted, and back. Shared by the vault and the
// export container so both read a decrypted document the same way.
#include <cstddef>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::record_backup {

// Compact JSON text in the document's own key order; invalid_data when it cannot be written.
common::Result<common::SecureString, common::Code> write_records_text(const common::SecretJson& records);

// One JSON value (invalid_data otherwise); protected_version for an object whose `schemaVersion`
// is an integer of 4 or more, a document of a newer application, whatever the rest holds.
common::Result<common::SecretJson, common::Code> read_records_text(const common::SecureBytes& plaintext);

}  // namespace nimbrel::record_backup
