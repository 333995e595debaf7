#include "common/crypto/key.hpp"

#include <sodium.h>

#include "common/crypto/passphrase.hpp"
#include "common/crypto/sodium_ready.hpp"

namespace nimbrel::common::crypto {
namespace {

// The parameters are part of the stored format, so they are written out rather than taken from
// libsodium's presets (none of which matches).
constexpr unsigned long long kPasses = 3;
constexpr std::size_t kMemoryBytes = 65536 * 1024;

}  // namespace

Result<SecureBytes, Code> derive_vault_key(std::string_view passphrase, std::span<const unsigned char, kSaltBytes> salt) {
  if (!secret_acceptable(passphrase)) return fail(Code::invalid_data);
  if (!sodium_ready()) return fail(Code::failed);
  SecureBytes key(kKeyBytes);
  // ARGON2ID13 is Argon2id version 0x13 with a single lane.
  if (crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt.data(), kPasses, kMemoryBytes,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return fail(Code::failed);
  }
  return key;
}

}  // namespace nimbrel::common::crypto
