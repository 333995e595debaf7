/*
 * Decrypts the row's sealed records document with the given key and brings the parsed document up
 * to the current layout as of now_ms.
 */
#include "common/crypto/aead.hpp"
#include "logging/retention.hpp"
#include "logging_service/vault_seal.hpp"
#include "record_backup/records_text.hpp"

namespace nimbrel::logging_service {

using common::Code;
using common::fail;

common::Result<common::SecretJson, Code> open_records(const VaultMeta& meta, const common::SecureBytes& key,
                                                      std::uint64_t now_ms) {
  // A row in the off state has nothing to open.
  if (!meta.sealed) return fail(Code::locked);
  const Sealed& sealed = *meta.sealed;
  auto plaintext = common::crypto::aead_open(sealed.ciphertext, key, sealed.nonce, vault_aad(meta.revision, sealed.salt));
  // Every decryption failure maps to authentication: a wrong key, an altered ciphertext, or a
  // revision or salt different from the ones used when sealing.
  if (!plaintext.ok()) return fail(Code::authentication);

  auto value = record_backup::read_records_text(*plaintext);
  if (!value.ok()) return fail(value.error());
  // An empty result from migration is reported as invalid_data.
  auto migrated = logging::migrate_records(std::move(value).value(), now_ms);
  if (!migrated) return fail(Code::invalid_data);
  return std::move(*migrated);
}

}  // namespace nimbrel::logging_service
