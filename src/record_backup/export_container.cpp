/*
 * Writes and checks the encrypted export container. Export serialises the document and bounds its
 * size, then draws a salt. It derives a key from the passphrase, unless the caller supplies the
 * key and salt, and seals the text under a fresh nonce. The header, salt and nonce are the
 * associated data. Decoding bounds the Base64 length, decodes strictly and checks the size, magic
 * and version bytes before any decryption.
 */
#include "record_backup/export_container.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "common/crypto/aead.hpp"
#include "common/crypto/base64.hpp"
#include "common/crypto/key.hpp"
#include "record_backup/export_header.hpp"
#include "record_backup/records_text.hpp"

namespace nimbrel::record_backup {

using common::Code;
using common::fail;
namespace crypto = common::crypto;

namespace {

// Version 2 only for a document that says so; everything else is written as the current one.
std::uint8_t header_version(const common::SecretJson& records) {
  if (records.is_object()) {
    const auto version = records.find("schemaVersion");
    // Only an integer value of exactly 2 selects version 2; a missing key, another value or a
    // non-object document gives 3.
    if (version != records.end() && version->is_number_integer() && version->get<std::int64_t>() == 2) return 2;
  }
  return 3;
}

// The document's text, within what a container can hold.
common::Result<common::SecureString, Code> export_text(const common::SecretJson& records) {
  auto text = write_records_text(records);
  if (!text.ok()) return fail(text.error());
  // The limit is 33,554,432 − 67 = 33,554,365 bytes: with 51 header bytes and a 16-byte tag, the
  // largest text gives a container of exactly the maximum size.
  if (text->size() > kMaxExportTextBytes) return fail(Code::invalid_data);
  return std::move(text).value();
}

// The container around the sealed text, as Base64.
common::Result<std::string, Code> seal_export(std::string_view text, std::uint8_t version,
                                              std::span<const unsigned char, crypto::kSaltBytes> salt,
                                              const common::SecureBytes& key, const crypto::RandomSource& random) {
  std::array<unsigned char, crypto::kNonceBytes> nonce{};
  if (!random(nonce)) return fail(Code::unavailable);
  // 11 header bytes plus the 16-byte salt and 24-byte nonce make the 51 bytes that are sealed as
  // associated data.
  std::vector<unsigned char> container = export_header(version);
  container.insert(container.end(), salt.begin(), salt.end());
  container.insert(container.end(), nonce.begin(), nonce.end());
  const std::span<const unsigned char> plaintext(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The seal runs before the ciphertext is appended, so the associated data is exactly those 51
  // bytes. Changing the version, salt or nonce makes opening fail authentication.
  auto sealed = crypto::aead_seal(plaintext, key, nonce, container);
  if (!sealed.ok()) return fail(sealed.error());
  container.insert(container.end(), sealed->begin(), sealed->end());
  return crypto::base64_encode(container);
}

}  // namespace

common::Result<std::string, Code> encrypt_log_export(const common::SecretJson& records, std::string_view passphrase,
                                                     const crypto::RandomSource& random) {
  auto text = export_text(records);
  if (!text.ok()) return fail(text.error());
  std::array<unsigned char, crypto::kSaltBytes> salt{};
  // The text is checked before the salt is drawn, so an oversized document costs neither
  // randomness nor a key derivation.
  if (!random(salt)) return fail(Code::unavailable);
  auto key = crypto::derive_vault_key(passphrase, salt);
  if (!key.ok()) return fail(key.error());
  return seal_export(*text, header_version(records), salt, *key, random);
}

common::Result<std::string, Code> encrypt_log_export_with_key(const common::SecretJson& records,
                                                              std::span<const unsigned char, crypto::kSaltBytes> salt,
                                                              const common::SecureBytes& key,
                                                              const crypto::RandomSource& random) {
  auto text = export_text(records);
  if (!text.ok()) return fail(text.error());
  // The salt written here must be the one the key was derived from, or the container cannot be
  // opened with the passphrase.
  return seal_export(*text, header_version(records), salt, key, random);
}

common::Result<std::vector<unsigned char>, Code> decode_log_export(std::string_view base64_text) {
  // The bound is ceil(33,554,432 / 3) × 4 = 44,739,244 characters, and checking it first avoids
  // decoding oversized input.
  if (base64_text.size() > kMaxBase64Chars) return fail(Code::invalid_data);
  auto bytes = crypto::base64_decode_strict(base64_text);
  if (!bytes) return fail(Code::invalid_data);
  if (auto checked = check_export_container(*bytes); !checked) return fail(checked.error());
  return std::move(bytes).value();
}

common::Result<void, Code> check_export_container(std::span<const unsigned char> bytes) {
  // The size check comes first, which also guarantees that bytes 8 to 10 exist for the checks
  // below.
  if (bytes.size() < kMinContainerBytes || bytes.size() > kMaxContainerBytes) return fail(Code::invalid_data);
  if (!std::equal(kExportMagic.begin(), kExportMagic.end(), bytes.begin())) return fail(Code::invalid_data);
  const std::uint8_t version = bytes[9];
  // Bytes 8 and 10 must be 0x01 and byte 9 must be 2 or 3; any other value after a correct magic
  // is reported as a protected version.
  const bool known = bytes[8] == 0x01 && bytes[10] == 0x01 && (version == 2 || version == 3);
  if (!known) return fail(Code::protected_version);
  return {};
}

}  // namespace nimbrel::record_backup
