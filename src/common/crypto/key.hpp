#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::common::crypto {

inline constexpr std::size_t kSaltBytes = 16, kKeyBytes = 32;

// Argon2id version 19, 65536 KiB, 3 passes, 1 lane, 32 bytes. invalid_data when the passphrase
// fails `secret_acceptable`, failed when the derivation fails. Needs 64 MiB while it runs.
Result<SecureBytes, Code> derive_vault_key(std::string_view passphrase, std::span<const unsigned char, kSaltBytes> salt);

}  // namespace nimbrel::common::crypto
