#include <algorithm>
#include <cstddef>

#include "common/uuid.hpp"
#include "logging/record_values.hpp"
#include "logging/records.hpp"

namespace nimbrel::logging {
namespace {

constexpr std::size_t kRecordIdBytes = 36;

bool all_bytes(const common::UuidBytes& bytes, std::uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

bool valid_record_id(const SecretJson& value) {
  // At 36 bytes the reader accepts only the hyphenated 8-4-4-4-12 form of hex digits, which is
  // the lower-case form up to letter case; braces, URNs and bare digits have other lengths.
  const auto text = read_text(&value);
  if (!text || text->size() != kRecordIdBytes) return false;
  const auto bytes = common::read_uuid(*text);
  if (!bytes) return false;
  if (all_bytes(*bytes, 0x00) || all_bytes(*bytes, 0xFF)) return true;
  const int version = (*bytes)[6] >> 4;
  const bool rfc_variant = ((*bytes)[8] & 0xC0) == 0x80;
  return rfc_variant && version >= 1 && version <= 8;
}

}  // namespace nimbrel::logging
