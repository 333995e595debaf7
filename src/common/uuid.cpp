/*
 * Makes version-4 UUID texts from system random bytes and reads UUIDs back from four text forms.
 * random_uuid_v4 fills 16 bytes through getrandom, then uuid_v4_text stamps the version and
 * variant bits and writes lowercase hex, with hyphens between the byte groups 4-2-2-2-6. read_uuid
 * picks the form by total length alone, strips braces or the prefix, and hands the rest to
 * read_digits, which packs two hex digits into each byte.
 */
#include "common/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace nimbrel::common {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kSimpleLength = 32;
constexpr std::size_t kHyphenatedLength = 36;

void fill_random(UuidBytes& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked, so the loop asks again for the rest; only EINTR
    // is retried, any other failure aborts.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// In the 36-character form 8-4-4-4-12 the hyphens fall at these indexes.
bool is_hyphen_position(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

// Reads 32 hex digits, with hyphens at the 8-4-4-4-12 positions when `hyphenated`.
std::optional<UuidBytes> read_digits(std::string_view text, bool hyphenated) {
  UuidBytes bytes{};
  std::size_t digit = 0;
  // The caller has already fixed the length, so exactly 32 hex digits arrive and all 16 bytes are
  // filled.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && is_hyphen_position(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hex_value(text[i]);
    if (value < 0) return std::nullopt;
    // An even digit fills the high nibble and an odd one the low; the bytes start at zero, so OR
    // builds them: "a7" gives 0xa0, then 0xa7.
    bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
    ++digit;
  }
  return bytes;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (folded != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::string random_uuid_v4() {
  UuidBytes bytes{};
  fill_random(bytes);
  return uuid_v4_text(bytes);
}

std::string uuid_v4_text(UuidBytes bytes) {
  // Byte 6 keeps its low nibble under version 4, byte 8 keeps six bits under the variant 10: 0xff
  // becomes 0x4f and 0xbf.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  std::string text;
  text.reserve(kHyphenatedLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHexDigits[bytes[i] >> 4]);
    text.push_back(kHexDigits[bytes[i] & 0x0f]);
  }
  return text;
}

std::optional<UuidBytes> read_uuid(std::string_view text) {
  switch (text.size()) {
    case kSimpleLength:
      return read_digits(text, false);
    case kHyphenatedLength:
      return read_digits(text, true);
    // Braces make 38 characters and the prefix form 45, so every accepted length names one form.
    case kHyphenatedLength + 2:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return read_digits(text.substr(1, kHyphenatedLength), true);
    case kHyphenatedLength + kUrnPrefix.size():
      // The prefix is folded to lowercase before comparing, so "URN:UUID:" is accepted.
      if (!equals_ignoring_case(text.substr(0, kUrnPrefix.size()), kUrnPrefix)) return std::nullopt;
      return read_digits(text.substr(kUrnPrefix.size()), true);
    default:
      return std::nullopt;
  }
}

}  // namespace nimbrel::common
