#pragma once
// The encrypted export file: "NBRLLOG", 0x00, 0x01, the document's schema version (2 or 3), 0x01,
// then the Argon2id salt (16 bytes), the XChaCha20-Poly1305 nonce (24 bytes) and the encrypted
// document with its tag. The first 51 bytes are the associated data. It crosses the command
// boundary as padded standard Base64.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/key.hpp"
#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::record_backup {

inline constexpr std::size_t kHeaderBytes = 11;
inline constexpr std::size_t kAadBytes = 51;            // header, salt and nonce
inline constexpr std::size_t kMinContainerBytes = 67;   // an empty plaintext and its tag
inline constexpr std::size_t kMaxContainerBytes = 33'554'432;
inline constexpr std::size_t kMaxExportTextBytes = kMaxContainerBytes - kMinContainerBytes;
inline constexpr std::size_t kMaxBase64Chars = 44'739'244;  // the Base64 length of the largest container

// The document is written as it is (no validation, no retention): invalid_data, unavailable
// (random source) or failed.
common::Result<std::string, common::Code> encrypt_log_export(const common::SecretJson& records,
                                                             std::string_view passphrase,
                                                             const common::crypto::RandomSource& random);

// What `encrypt_log_export` does once it has drawn the salt and derived the key from it: seals the
// document. Apart, so that the tracker derives its keys without holding its lock.
common::Result<std::string, common::Code> encrypt_log_export_with_key(
    const common::SecretJson& records, std::span<const unsigned char, common::crypto::kSaltBytes> salt,
    const common::SecureBytes& key, const common::crypto::RandomSource& random);

// The container bytes with a known header; invalid_data or protected_version, checked in that
// order so that only a container with the right magic can be of a newer version.
common::Result<std::vector<unsigned char>, common::Code> decode_log_export(std::string_view base64_text);

// The size and header checks of `decode_log_export` on bytes read from a file.
common::Result<void, common::Code> check_export_container(std::span<const unsigned char> bytes);

// Opens a decoded container: a valid version-3 document, or invalid_data, failed,
// authentication or protected_version.
common::Result<common::SecretJson, common::Code> open_log_export(std::span<const unsigned char> container,
                                                                std::string_view passphrase, std::uint64_t now_ms);

// What `open_log_export` does once it has derived the key from the container's salt: decrypts and
// reads the document. Apart, so that the reading can be exercised without a key derivation each time.
common::Result<common::SecretJson, common::Code> open_log_export_with_key(std::span<const unsigned char> container,
                                                                         const common::SecureBytes& key,
                                                                         std::uint64_t now_ms);

}  // namespace nimbrel::record_backup
