/*
 * Builds the associated data that binds the fixed label, the revision and the salt, and seals the
 * serialized records document under it. seal_records and open_records both call vault_aad, so a
 * ciphertext opens only when the revision and salt match those used when sealing.
 */
#include "logging_service/vault_seal.hpp"

#include <algorithm>

#include "common/crypto/aead.hpp"
#include "record_backup/records_text.hpp"

namespace nimbrel::logging_service {

using common::Code;
using common::fail;
namespace crypto = common::crypto;

namespace {

// Store, format version, payload and key-derivation parameters, each NUL-terminated. Records on
// disk are bound to these exact bytes: never change them.
constexpr char kLabel[] = "nimbrel-vault\0format-1\0tracker-records\0argon2id v19 m65536 t3 p1";
// sizeof counts the final NUL, so the associated data carries that byte too.
static_assert(sizeof(kLabel) == 65);

}  // namespace

std::vector<unsigned char> vault_aad(std::string_view revision, std::span<const unsigned char, 16> salt) {
  // The label, revision and salt are laid end to end with no separators.
  std::vector<unsigned char> aad(sizeof(kLabel) + revision.size() + salt.size());
  auto out = std::copy(kLabel, kLabel + sizeof(kLabel), aad.begin());
  out = std::copy(revision.begin(), revision.end(), out);
  std::copy(salt.begin(), salt.end(), out);
  return aad;
}

common::Result<Sealed, Code> seal_records(const common::SecretJson& records, std::string_view revision,
                                          std::span<const unsigned char, 16> salt, const common::SecureBytes& key,
                                          const crypto::RandomSource& random) {
  auto text = record_backup::write_records_text(records);
  if (!text.ok()) return fail(text.error());
  // The limit applies to the serialized text, so the ciphertext is at most kMaxRecordsTextBytes
  // plus the 16-byte tag, within read_vault_meta's cap.
  if (text->size() > kMaxRecordsTextBytes) return fail(Code::invalid_data);

  Sealed sealed;
  std::copy(salt.begin(), salt.end(), sealed.salt.begin());
  // A fresh nonce is drawn on every seal, even when the salt and key are reused.
  if (!random(sealed.nonce)) return fail(Code::unavailable);

  const std::span<const unsigned char> plaintext(reinterpret_cast<const unsigned char*>(text->data()), text->size());
  auto ciphertext = crypto::aead_seal(plaintext, key, sealed.nonce, vault_aad(revision, salt));
  if (!ciphertext.ok()) return fail(ciphertext.error());
  sealed.ciphertext = std::move(ciphertext).value();
  return sealed;
}

}  // namespace nimbrel::logging_service
