/*
 * Reads and checks single values of the records document. `member` yields a possibly null pointer,
 * and the readers accept null or a value of the wrong type and answer no, so callers can chain
 * them without checks of their own. A note is checked by decoding its UTF-8 by hand: its first and
 * last code points are tested against the trim set, and its length is counted in UTF-16 units.
 */
#include "logging/record_values.hpp"

#include <cmath>
#include <cstddef>

#include "common/utf8.hpp"

namespace nimbrel::logging {
namespace {

constexpr double kMaxKilograms = 1000.0;
constexpr double kMaxPounds = 2205.0;
constexpr std::size_t kMaxNoteUnits = 2000;

// The white space that the page's string trim removes; U+0085 is not part of it.
bool is_trimmed_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the well-formed sequence that starts at `at`.
char32_t decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  char32_t c = lead;
  // The lead byte picks the length and keeps its payload bits; `note_text_holds` validates the
  // text first, so every continuation byte read here exists. For example, C3 A9 gives (0x03 << 6)
  // | 0x29 = 0xE9.
  if (lead >= 0xF0) {
    length = 4;
    c = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    c = lead & 0x1F;
  }
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

}  // namespace

const SecretJson* member(const SecretJson& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

bool has_exactly_keys(const SecretJson& value, std::span<const std::string_view> keys) {
  // JSON object keys are unique, so a matching size plus every listed key being present leaves no
  // room for an extra key.
  if (!value.is_object() || value.size() != keys.size()) return false;
  for (const auto key : keys) {
    if (!value.contains(key)) return false;
  }
  return true;
}

std::optional<std::uint64_t> read_integer(const SecretJson* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // Values built in code with a signed type; a parsed text lands here only for "-0".
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::string_view> read_text(const SecretJson* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // The view borrows the string stored in `value`; it stays valid only while that JSON value lives
  // and is not changed.
  const auto& text = value->get_ref<const SecretJson::string_t&>();
  return std::string_view(text.data(), text.size());
}

bool is_text(const SecretJson* value, std::string_view expected) {
  const auto text = read_text(value);
  return text && *text == expected;
}

bool weight_holds(const SecretJson* value, const SecretJson* unit) {
  if (value == nullptr || !value->is_number()) return false;
  const double number = value->get<double>();
  // The second test also rejects 0 and -0.0, not just negatives.
  if (!std::isfinite(number) || !(number > 0.0)) return false;
  if (is_text(unit, "kg")) return number <= kMaxKilograms;
  if (is_text(unit, "lb")) return number <= kMaxPounds;
  return false;
}

bool note_text_holds(std::string_view text) {
  if (text.empty() || !common::is_valid_utf8(text)) return false;
  // Steps back from the last byte to the lead byte of the final code point; well-formed UTF-8
  // guarantees one exists.
  std::size_t last = text.size() - 1;
  while (is_continuation(static_cast<unsigned char>(text[last]))) --last;
  if (is_trimmed_space(decode_at(text, 0)) || is_trimmed_space(decode_at(text, last))) return false;
  // One unit per code point, two for a four-byte one (a surrogate pair).
  std::size_t units = 0;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    // Only lead bytes are counted. For example, "a" plus an emoji is 1 + 2 = 3 units.
    if (!is_continuation(b)) units += b >= 0xF0 ? 2 : 1;
  }
  return units <= kMaxNoteUnits;
}

}  // namespace nimbrel::logging
