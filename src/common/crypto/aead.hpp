#pragma once
// XChaCha20-Poly1305 in combined mode: the ciphertext is followed by its 16-byte tag.
#include <cstddef>
#include <span>
#include <vector>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::common::crypto {

inline constexpr std::size_t kNonceBytes = 24, kTagBytes = 16;

// failed when the key is not 32 bytes or the encryption fails.
Result<std::vector<unsigned char>, Code> aead_seal(std::span<const unsigned char> plaintext, const SecureBytes& key,
                                                   std::span<const unsigned char, kNonceBytes> nonce,
                                                   std::span<const unsigned char> aad);

// authentication when the sealed bytes do not open under this key, nonce and associated data.
Result<SecureBytes, Code> aead_open(std::span<const unsigned char> sealed, const SecureBytes& key,
                                    std::span<const unsigned char, kNonceBytes> nonce,
                                    std::span<const unsigned char> aad);

}  // namespace nimbrel::common::crypto
