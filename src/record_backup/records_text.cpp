/*
 * Converts between the records document and the JSON text that is encrypted. Writing turns a dump
 * exception into invalid_data. Reading parses the decrypted bytes and refuses a newer
 * schemaVersion before any caller checks the rest.
 */
#include "record_backup/records_text.hpp"

#include <exception>
#include <string_view>

#include "common/json_reader.hpp"

namespace nimbrel::record_backup {

using common::Code;
using common::fail;

common::Result<common::SecureString, Code> write_records_text(const common::SecretJson& records) {
  try {
    return common::dump_secret(records);
  } catch (const std::exception&) {
    // Strings that are not UTF-8 cannot be written as JSON.
    return fail(Code::invalid_data);
  }
}

common::Result<common::SecretJson, Code> read_records_text(const common::SecureBytes& plaintext) {
  // A view of the decrypted bytes, so the text is not copied out of the wiped buffer.
  const std::string_view text(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  auto value = common::read_secret_json(text);
  if (!value.ok()) return fail(Code::invalid_data);
  if (value->is_object()) {
    const auto version = value->find("schemaVersion");
    // A negative or fractional version is not unsigned, so it passes here and is left to the
    // caller's checks.
    if (version != value->end() && version->is_number_unsigned() && version->get<std::uint64_t>() >= 4) {
      return fail(Code::protected_version);
    }
  }
  return std::move(value).value();
}

}  // namespace nimbrel::record_backup
