#pragma once
// Encryption of the records document in the vault: XChaCha20-Poly1305 whose associated data binds
// the row's revision and salt, so a ciphertext opens only under the revision and salt it was
// sealed with.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"
#include "logging_service/vault_meta.hpp"

namespace nimbrel::logging_service {

// The fixed 65-byte label, the revision text and the salt: 117 bytes for a 36-character revision.
std::vector<unsigned char> vault_aad(std::string_view revision, std::span<const unsigned char, 16> salt);

// `revision` is the one the row will carry after the write. invalid_data for a document that
// cannot be written or is longer than 33,554,432 bytes of JSON, unavailable for the random source,
// failed for the encryption.
common::Result<Sealed, common::Code> seal_records(const common::SecretJson& records, std::string_view revision,
                                                  std::span<const unsigned char, 16> salt, const common::SecureBytes& key,
                                                  const common::crypto::RandomSource& random);

// A valid version-3 document: locked (nothing sealed), authentication, invalid_data or
// protected_version.
common::Result<common::SecretJson, common::Code> open_records(const VaultMeta& meta, const common::SecureBytes& key,
                                                              std::uint64_t now_ms);

}  // namespace nimbrel::logging_service
