/*
 * Seals and opens XChaCha20-Poly1305 messages through libsodium, checking the key length and
 * library readiness before each call; opening answers Code::authentication for input shorter than
 * a tag or failing verification.
 */
#include "common/crypto/aead.hpp"

#include <sodium.h>

#include "common/crypto/key.hpp"
#include "common/crypto/sodium_ready.hpp"

namespace nimbrel::common::crypto {

Result<std::vector<unsigned char>, Code> aead_seal(std::span<const unsigned char> plaintext, const SecureBytes& key,
                                                   std::span<const unsigned char, kNonceBytes> nonce,
                                                   std::span<const unsigned char> aad) {
  if (key.size() != kKeyBytes || !sodium_ready()) return fail(Code::failed);
  // The output is exactly the plaintext plus the 16-byte tag, so 100 bytes seal to 116; any other
  // reported size is treated as failure.
  std::vector<unsigned char> sealed(plaintext.size() + kTagBytes);
  unsigned long long sealed_size = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_size, plaintext.data(), plaintext.size(),
                                                 aad.data(), aad.size(), nullptr, nonce.data(), key.data()) != 0 ||
      sealed_size != sealed.size()) {
    return fail(Code::failed);
  }
  return sealed;
}

Result<SecureBytes, Code> aead_open(std::span<const unsigned char> sealed, const SecureBytes& key,
                                    std::span<const unsigned char, kNonceBytes> nonce,
                                    std::span<const unsigned char> aad) {
  if (key.size() != kKeyBytes || !sodium_ready()) return fail(Code::failed);
  // Anything shorter than the tag cannot be a sealed message, so it is refused before the buffer
  // size is computed, which would otherwise underflow.
  if (sealed.size() < kTagBytes) return fail(Code::authentication);
  // One spare byte keeps the buffer's address valid for an empty plaintext.
  SecureBytes plaintext(sealed.size() - kTagBytes + 1);
  unsigned long long plaintext_size = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &plaintext_size, nullptr, sealed.data(),
                                                 sealed.size(), aad.data(), aad.size(), nonce.data(),
                                                 key.data()) != 0) {
    return fail(Code::authentication);
  }
  // Trims the spare byte: 116 sealed bytes give a 101-byte buffer and a 100-byte plaintext.
  plaintext.resize(static_cast<std::size_t>(plaintext_size));
  return plaintext;
}

}  // namespace nimbrel::common::crypto
