/*
 * Opens an export container in two stages. Either a key is derived from the passphrase and the
 * container's salt, or a key is supplied directly. The body is then decrypted with the leading
 * kAadBytes as associated data and parsed as records. Its schemaVersion must match the header
 * byte, and the result goes through logging::migrate_records at now_ms.
 */
#include "common/crypto/aead.hpp"
#include "common/crypto/key.hpp"
#include "logging/retention.hpp"
#include "record_backup/export_container.hpp"
#include "record_backup/records_text.hpp"

namespace nimbrel::record_backup {

using common::Code;
using common::fail;
namespace crypto = common::crypto;

common::Result<common::SecretJson, Code> open_log_export(std::span<const unsigned char> container,
                                                        std::string_view passphrase, std::uint64_t now_ms) {
  // Callers hand in what `decode_log_export` answered; anything shorter cannot even be sliced.
  if (container.size() < kMinContainerBytes) return fail(Code::invalid_data);
  // The salt lies right after the header. The fixed-extent subspan is only valid because of the
  // length check above.
  auto key = crypto::derive_vault_key(passphrase, container.subspan<kHeaderBytes, crypto::kSaltBytes>());
  if (!key.ok()) return fail(key.error());
  return open_log_export_with_key(container, *key, now_ms);
}

common::Result<common::SecretJson, Code> open_log_export_with_key(std::span<const unsigned char> container,
                                                                 const common::SecureBytes& key, std::uint64_t now_ms) {
  // This check is repeated because this entry can be called directly with a ready key. The
  // fixed-extent subspans below would be out of range on a shorter span.
  if (container.size() < kMinContainerBytes) return fail(Code::invalid_data);
  const auto nonce = container.subspan<kHeaderBytes + crypto::kSaltBytes, crypto::kNonceBytes>();
  // The first kAadBytes are authenticated but not decrypted. Everything after them is the sealed
  // body, and any failure there is passed through as it stands.
  auto plaintext = crypto::aead_open(container.subspan(kAadBytes), key, nonce, container.first(kAadBytes));
  if (!plaintext.ok()) return fail(plaintext.error());

  auto value = read_records_text(*plaintext);
  if (!value.ok()) return fail(value.error());
  // The header's version byte is authenticated; the document must agree with it.
  const auto version = value->find("schemaVersion");  // end() for anything but an object
  // A fractional 3.0 or a string "3" is refused. A negative value can never equal the byte, which
  // is 0 to 255.
  if (version == value->end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != static_cast<std::int64_t>(container[9])) {
    return fail(Code::invalid_data);
  }

  // An empty answer from the migration becomes invalid_data.
  auto migrated = logging::migrate_records(std::move(value).value(), now_ms);
  if (!migrated) return fail(Code::invalid_data);
  return std::move(*migrated);
}

}  // namespace nimbrel::record_backup
