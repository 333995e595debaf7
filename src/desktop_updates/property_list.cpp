/*
 * Reads the top level of a property list from raw bytes. read_property_list picks the form:
 * libplist's binary check first, then a test of the leading text for XML, and otherwise the ASCII
 * reader. Binary and XML trees go to top_of, which looks up only the kBundleStringKeys.
 * AsciiReader parses the whole text itself and keeps every top-level string value. Its value,
 * dictionary and array methods call one another recursively over one shared position, with
 * skip_space run between tokens.
 */
#include "desktop_updates/property_list.hpp"

#include <plist/plist.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.hpp"

namespace nimbrel::desktop_updates {
namespace {

// Each nested dictionary or array adds one to the depth; value refuses anything deeper, so deep
// nesting cannot run the recursion out of stack.
constexpr int kMaxDepth = 128;

// Lets unique_ptr release a libplist tree with plist_free.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// libplist 2.2 reads a key only as a C string, and aborts on a failed assertion when the key
// holds a NUL character (a binary list can carry one); no call reads a key with its length. So
// the keys are never read: the bundle's keys are looked up instead.
PropertyListTop top_of(plist_t root) {
  PropertyListTop top;
  // Any other top-level type answers dictionary false and no strings.
  if (plist_get_node_type(root) != PLIST_DICT) return top;
  top.dictionary = true;
  for (const char* key : kBundleStringKeys) {
    plist_t value = plist_dict_get_item(root, key);
    if (value && plist_get_node_type(value) == PLIST_STRING) {
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(value, &length);
      // The length libplist reports is used, rather than stopping at the first NUL.
      top.strings[key] = std::string(text, static_cast<std::size_t>(length));
    }
  }
  return top;
}

// The ASCII (OpenStep) form. Values are parsed in full so that a malformed list is refused;
// only the top level's string values are kept.
class AsciiReader {
 public:
  explicit AsciiReader(std::string_view text) : text_(text) {}

  std::optional<PropertyListTop> read() {
    // A leading UTF-8 byte order mark is skipped.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    PropertyListTop top;
    if (!skip_space()) return std::nullopt;
    // Only a top-level dictionary fills strings; any other top value is parsed and checked but
    // yields nothing.
    if (peek() == '{') {
      top.dictionary = true;
      if (!dictionary(0, &top.strings)) return std::nullopt;
    } else if (!value(0, nullptr)) {
      return std::nullopt;
    }
    // Anything after the one value other than space and comments makes the list invalid.
    if (!skip_space() || pos_ != text_.size()) return std::nullopt;
    return top;
  }

 private:
  // Answers NUL at the end, which matches no delimiter the callers look for, so running out of
  // text fails as a mismatch.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool at_end() const { return pos_ >= text_.size(); }

  // Whitespace and comments; false on an unterminated block comment.
  bool skip_space() {
    while (!at_end()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        auto end = text_.find('\n', pos_);
        // A line comment runs to the newline or to the end of the text.
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(pos_, 2) == "/*") {
        auto end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  static bool unquoted_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Callers pass at most 0x10FFFF: the largest surrogate pair gives 0x10000 + (0x3FF << 10) +
  // 0x3FF.
  static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // "\U" and up to four hex digits: one UTF-16 unit.
  std::optional<std::uint32_t> utf16_unit() {
    std::uint32_t unit = 0;
    int digits = 0;
    // Stops at the first non-hex character, so "\U41z" reads 0x41 and leaves "z" as an ordinary
    // character.
    for (; digits < 4 && hex_value(peek()) >= 0; ++digits) unit = unit * 16 + static_cast<std::uint32_t>(hex_value(text_[pos_++]));
    if (digits == 0) return std::nullopt;
    return unit;
  }

  std::optional<std::string> quoted() {
    // The string must close with the same quote it opened with; the other kind of quote is
    // ordinary inside.
    char quote = text_[pos_++];
    std::string out;
    for (;;) {
      if (at_end()) return std::nullopt;
      char c = text_[pos_++];
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_end()) return std::nullopt;
      c = text_[pos_++];
      switch (c) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'U': {
          auto unit = utf16_unit();
          if (!unit) return std::nullopt;
          std::uint32_t code = *unit;
          // A lone low surrogate is refused. A high one must be followed at once by "\U" and a low
          // one: \UD83D\UDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\U") return std::nullopt;
            pos_ += 2;
            auto low = utf16_unit();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default:
          if (c >= '0' && c <= '7') {
            unsigned value = static_cast<unsigned>(c - '0');
            // Up to three octal digits in all, so "\101" gives 65.
            for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i) value = value * 8 + static_cast<unsigned>(text_[pos_++] - '0');
            // Octal escapes above 0x7F name NeXTSTEP-encoded characters, which we do not carry.
            if (value > 0x7F) return std::nullopt;
            out += static_cast<char>(value);
          } else {
            out += c;  // "\\", "\"", "\'" and any other character stand for themselves
          }
      }
    }
  }

  std::optional<std::string> string() {
    if (peek() == '"' || peek() == '\'') return quoted();
    std::size_t start = pos_;
    while (!at_end() && unquoted_char(text_[pos_])) ++pos_;
    // An empty unquoted string is no value, so a stray character such as '=' where a value belongs
    // fails here.
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  bool data() {
    // Skips '<'. Space and comments may sit between the digits; an odd digit count or a missing
    // '>' fails, so "<0fa>" is refused.
    ++pos_;
    int digits = 0;
    for (;;) {
      if (!skip_space() || at_end()) return false;
      char c = text_[pos_++];
      if (c == '>') return digits % 2 == 0;
      if (hex_value(c) < 0) return false;
      ++digits;
    }
  }

  // A dictionary's entries; `strings` (the top level only) receives its string values, the last
  // of a repeated key winning as in the other two forms.
  bool dictionary(int depth, std::map<std::string, std::string>* strings) {
    ++pos_;
    for (;;) {
      if (!skip_space()) return false;
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      auto key = string();
      // A key must be a quoted or unquoted string; a dictionary or array in key position fails.
      if (!key || !skip_space() || peek() != '=') return false;
      ++pos_;
      if (!skip_space()) return false;
      std::optional<std::string> text;
      // Every entry, the last one included, must end with ';'.
      if (!value(depth + 1, &text) || !skip_space() || peek() != ';') return false;
      ++pos_;
      if (strings) {
        // When a repeated key's later value is not a string, the earlier string is erased, so only
        // each key's last value counts.
        if (text) {
          (*strings)[*key] = std::move(*text);
        } else {
          strings->erase(*key);
        }
      }
    }
  }

  bool array(int depth) {
    ++pos_;
    for (;;) {
      if (!skip_space()) return false;
      if (peek() == ')') {
        ++pos_;
        return true;
      }
      // Commas separate elements, and a trailing comma before ')' is accepted, as in "(a, b,)".
      if (!value(depth + 1, nullptr) || !skip_space()) return false;
      if (peek() == ',') {
        ++pos_;
      } else if (peek() != ')') {
        return false;
      }
    }
  }

  // One value; `text` receives it when it is a string.
  bool value(int depth, std::optional<std::string>* text) {
    if (depth > kMaxDepth) return false;
    switch (peek()) {
      // Nested dictionaries get no map, so only the top level's strings are kept.
      case '{': return dictionary(depth, nullptr);
      case '(': return array(depth);
      case '<': return data();
      default: {
        auto parsed = string();
        if (!parsed) return false;
        if (text) *text = std::move(*parsed);
        return true;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

bool looks_like_xml(std::string_view text) {
  // Skips a byte order mark and leading whitespace, then looks for an XML declaration, a doctype
  // or a plist element.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  return text.starts_with("<?xml") || text.starts_with("<!DOCTYPE") || text.starts_with("<plist");
}

}  // namespace

std::optional<PropertyListTop> read_ascii_property_list(std::string_view text) {
  // Invalid UTF-8 is refused before parsing, and the escapes add only complete UTF-8 sequences, so
  // every kept string is valid UTF-8.
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return AsciiReader(text).read();
}

std::optional<PropertyListTop> read_property_list(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // libplist takes a 32-bit length, so larger inputs are refused before the cast.
  if (bytes.size() > UINT32_MAX) return std::nullopt;
  auto length = static_cast<std::uint32_t>(bytes.size());
  plist_t root = nullptr;
  // Binary is tried first, then the XML test; everything else goes to the ASCII reader.
  if (plist_is_binary(text.data(), length)) {
    plist_from_bin(text.data(), length, &root);
  } else if (looks_like_xml(text)) {
    plist_from_xml(text.data(), length, &root);
  } else {
    return read_ascii_property_list(text);
  }
  // A root still null after the call means libplist refused the bytes.
  if (!root) return std::nullopt;
  // The tree is freed on return, after top_of has copied the strings out.
  PlistPtr owner(root);
  return top_of(root);
}

}  // namespace nimbrel::desktop_updates
