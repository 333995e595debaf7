#include "common/crypto/passphrase.hpp"

#include <cstddef>
#include <cstdint>

#include "common/utf8.hpp"

namespace nimbrel::common::crypto {
namespace {

constexpr std::size_t kMaxBytes = 1024;
constexpr std::size_t kMinCodePoints = 12;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// Decodes the code point at `at` of text already known to be well-formed and advances past it.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
  char32_t value = length == 1 ? lead : lead & (0xff >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3f);
  at += length;
  return value;
}

}  // namespace

bool secret_acceptable(std::string_view passphrase) {
  // Code points are only defined for well-formed text.
  if (passphrase.size() > kMaxBytes || !is_valid_utf8(passphrase)) return false;
  std::size_t count = 0;
  bool has_content = false;
  for (std::size_t at = 0; at < passphrase.size();) {
    ++count;
    // Only white space at both ends means every character is white space.
    if (!is_white_space(next_code_point(passphrase, at))) has_content = true;
  }
  return count >= kMinCodePoints && has_content;
}

}  // namespace nimbrel::common::crypto
