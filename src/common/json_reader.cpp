#include "common/json_reader.hpp"

#include <charconv>
#include <locale.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "common/utf8.hpp"

namespace nimbrel::common {
namespace {

// A refusal names the broken rule and where, never the text read: texts carry passphrases and
// records, and refusals travel back to the page. Key names are the one exception (a repeated
// key is named), since keys are the names of fields.
std::string at_byte(std::string_view rule, std::size_t at) {
  return std::string(rule) + " at byte " + std::to_string(at);
}

std::string too_deep(std::size_t max_depth) {
  return "nesting deeper than " + std::to_string(max_depth) + " levels";
}

std::string repeated(std::string_view name) { return "duplicate key `" + std::string(name) + "`"; }

// Floating-point text is read in the "C" locale whatever the process's locale says.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// The one strict JSON parser. It reads the text once, from left to right, and hands each value
// to a handler as it completes. Every string (keys included) is decoded into a `SecureString`
// reserved at the string's raw length, which the decoded text never exceeds: nothing it reads
// is ever copied into memory that is released without being wiped.
//
// The handler answers the events null(), boolean(b), integer(i), unsigned_integer(u),
// floating(d), string(s), key(s), start_object(), start_array() and end(); key() and the string
// events take the decoded text by rvalue, and key() may refuse (a repeated key) by answering a
// reason, which ends the parse.
template <class Handler>
class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth, Handler& handler)
      : text_(text), max_depth_(max_depth), handler_(handler) {}

  Result<void> run() {
    // Only ASCII is allowed outside strings, so checking the whole text checks every string.
    if (!is_valid_utf8(text_)) return fail("invalid UTF-8");
    std::vector<char> open;  // '{' or '[' per open container
    enum class Next { value, key, after_value } next = Next::value;
    skip_space();
    while (true) {
      switch (next) {
        case Next::value: {
          if (at_ == text_.size()) return fail(at_byte("unexpected end of text", at_));
          const char c = text_[at_];
          if (c == '{' || c == '[') {
            if (open.size() + 1 > max_depth_) return fail(too_deep(max_depth_));
            ++at_;
            skip_space();
            const char close = c == '{' ? '}' : ']';
            c == '{' ? handler_.start_object() : handler_.start_array();
            if (at_ < text_.size() && text_[at_] == close) {
              ++at_;
              handler_.end();
              next = Next::after_value;
            } else {
              open.push_back(c);
              next = c == '{' ? Next::key : Next::value;
            }
            continue;
          }
          if (auto read = scalar(); !read) return read;
          next = Next::after_value;
          continue;
        }
        case Next::key: {
          if (at_ == text_.size() || text_[at_] != '"') return fail(at_byte("expected a key", at_));
          auto name = string();
          if (!name) return fail(name.error());
          skip_space();
          if (at_ == text_.size() || text_[at_] != ':') return fail(at_byte("expected ':'", at_));
          ++at_;
          skip_space();
          if (auto taken = handler_.key(std::move(*name)); !taken) return taken;
          next = Next::value;
          continue;
        }
        case Next::after_value: {
          skip_space();
          if (open.empty()) {
            if (at_ != text_.size()) return fail(at_byte("text after the value", at_));
            return {};
          }
          const char close = open.back() == '{' ? '}' : ']';
          if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            skip_space();
            next = open.back() == '{' ? Next::key : Next::value;
          } else if (at_ < text_.size() && text_[at_] == close) {
            ++at_;
            open.pop_back();
            handler_.end();
          } else {
            return fail(at_byte(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'", at_));
          }
          continue;
        }
      }
    }
  }

 private:
  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  Result<void> scalar() {
    const std::size_t start = at_;
    switch (text_[at_]) {
      case '"': {
        auto text = string();
        if (!text) return fail(text.error());
        handler_.string(std::move(*text));
        return {};
      }
      case 't':
        if (!literal("true")) break;
        handler_.boolean(true);
        return {};
      case 'f':
        if (!literal("false")) break;
        handler_.boolean(false);
        return {};
      case 'n':
        if (!literal("null")) break;
        handler_.null();
        return {};
      default:
        if (text_[at_] == '-' || (text_[at_] >= '0' && text_[at_] <= '9')) return number();
        return fail(at_byte("expected a value", start));
    }
    return fail(at_byte("invalid literal", start));
  }

  bool digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }

  void digits() {
    while (digit()) ++at_;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?. An integer is kept as such when it fits
  // (signed when written with a minus, unsigned otherwise); anything else is a double, which
  // must be finite.
  Result<void> number() {
    const std::size_t start = at_;
    const bool negative = text_[at_] == '-';
    if (negative) ++at_;
    if (!digit()) return fail(at_byte("invalid number", start));
    if (text_[at_] == '0') {
      ++at_;
    } else {
      digits();
    }
    bool integral = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digit()) return fail(at_byte("invalid number", start));
      digits();
      integral = false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digit()) return fail(at_byte("invalid number", start));
      digits();
      integral = false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    if (integral) {
      if (negative) {
        std::int64_t value = 0;
        if (const auto read = std::from_chars(first, last, value); read.ec == std::errc{} && read.ptr == last) {
          handler_.integer(value);
          return {};
        }
      } else {
        std::uint64_t value = 0;
        if (const auto read = std::from_chars(first, last, value); read.ec == std::errc{} && read.ptr == last) {
          handler_.unsigned_integer(value);
          return {};
        }
      }
    }
    const SecureString digits_text(first, last);  // NUL-terminated for strtod
    char* end = nullptr;
    const double value = strtod_l(digits_text.c_str(), &end, c_locale());
    if (!std::isfinite(value)) return fail(at_byte("number out of range", start));
    handler_.floating(value);
    return {};
  }

  // Four hexadecimal digits after "\u", or none.
  std::optional<std::uint32_t> hex4() {
    if (text_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    const auto read = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (read.ec != std::errc{} || read.ptr != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  static void append_utf8(SecureString& out, std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // The string whose opening quote is at the cursor, decoded.
  Result<SecureString> string() {
    const std::size_t start = at_;
    ++at_;
    // Reserved once at the raw length: escapes only shorten the text, so it never grows (a
    // growing buffer would leave copies behind in the blocks it outgrew).
    std::size_t raw_end = at_;
    while (raw_end < text_.size() && text_[raw_end] != '"') raw_end += text_[raw_end] == '\\' ? 2 : 1;
    SecureString out;
    out.reserve(std::min(raw_end, text_.size()) - at_);
    while (true) {
      if (at_ == text_.size()) return fail(at_byte("unterminated string", start));
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) return fail(at_byte("control character in a string", at_));
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        ++at_;
        continue;
      }
      const std::size_t escape = at_;
      ++at_;
      if (at_ == text_.size()) return fail(at_byte("unterminated string", start));
      const char kind = text_[at_++];
      switch (kind) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto code = hex4();
          if (!code) return fail(at_byte("invalid \\u escape", escape));
          if (*code >= 0xDC00 && *code <= 0xDFFF) return fail(at_byte("unpaired surrogate", escape));
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!literal("\\u")) return fail(at_byte("unpaired surrogate", escape));
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return fail(at_byte("unpaired surrogate", escape));
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, *code);
          break;
        }
        default: return fail(at_byte("invalid escape", escape));
      }
    }
  }

  std::string_view text_;
  std::size_t max_depth_;
  Handler& handler_;
  std::size_t at_ = 0;
};

// Whether a key repeated in an object at `depth` (1 for the outermost) is refused.
bool refuses_repeats(DuplicateKeys duplicates, std::size_t depth) {
  return duplicates == DuplicateKeys::refuse || (duplicates == DuplicateKeys::refuse_top_level && depth == 1);
}

// The names of an open object, each with its place in it. Names may be secrets too: their
// nodes are wiped like the strings.
using KeyIndex = std::map<SecureString, std::size_t, std::less<>,
                          SecureAllocator<std::pair<const SecureString, std::size_t>>>;

// Builds the value as it is read. A repeated key keeps its last value, at the place it first
// took (which matters to objects that keep their order), unless the options refuse it.
template <class J>
class Builder {
 public:
  explicit Builder(DuplicateKeys duplicates) : duplicates_(duplicates) {}

  void null() { place(J(nullptr)); }
  void boolean(bool value) { place(J(value)); }
  void integer(std::int64_t value) { place(J(static_cast<typename J::number_integer_t>(value))); }
  void unsigned_integer(std::uint64_t value) { place(J(static_cast<typename J::number_unsigned_t>(value))); }
  void floating(double value) { place(J(static_cast<typename J::number_float_t>(value))); }
  void string(SecureString&& text) {
    if constexpr (std::is_same_v<typename J::string_t, SecureString>) {
      place(J(std::move(text)));
    } else {
      place(J(typename J::string_t(text.begin(), text.end())));
    }
  }
  void start_object() { open(J::object()); }
  void start_array() { open(J::array()); }
  void end() { frames_.pop_back(); }

  Result<void> key(SecureString&& name) {
    Frame& frame = frames_.back();
    if constexpr (kOrdered) {
      if (const auto found = frame.keys.find(name); found != frame.keys.end()) {
        if (refuses_repeats(duplicates_, frames_.size())) return fail(repeated(name));
        pending_place_ = found->second;
      } else {
        pending_place_ = frame.keys.size();
        frame.keys.emplace(name, pending_place_);
      }
    } else {
      // A sorted object finds its own keys: every earlier key of it is already in place.
      const auto& object = frame.container->template get_ref<const typename J::object_t&>();
      if (object.find(std::string_view(name)) != object.end() && refuses_repeats(duplicates_, frames_.size())) {
        return fail(repeated(name));
      }
    }
    pending_key_ = std::move(name);
    return {};
  }

  J take() { return std::move(root_); }

 private:
  static constexpr bool kOrdered = nlohmann::detail::is_ordered_map<typename J::object_t>::value;

  struct Frame {
    J* container;
    KeyIndex keys;  // the places of an ordered object's keys, which its map finds only by scanning
  };

  void open(J container) {
    J* slot = place(std::move(container));
    frames_.push_back({slot, {}});
  }

  J* place(J value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    J& parent = *frames_.back().container;
    if (parent.is_array()) {
      auto& items = parent.template get_ref<typename J::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    auto& object = parent.template get_ref<typename J::object_t&>();
    if constexpr (kOrdered) {
      // Appended by hand: the ordered map's own insertion looks for the key from the start.
      auto& entries = static_cast<typename J::object_t::Container&>(object);
      if (pending_place_ == entries.size()) {
        entries.emplace_back(std::move(pending_key_), std::move(value));
        return &entries.back().second;
      }
      entries[pending_place_].second = std::move(value);
      return &entries[pending_place_].second;
    } else {
      J& slot = object[typename J::string_t(pending_key_.begin(), pending_key_.end())];
      slot = std::move(value);
      return &slot;
    }
  }

  DuplicateKeys duplicates_;
  J root_;
  // Pointers stay valid: only the innermost open container grows.
  std::vector<Frame> frames_;
  SecureString pending_key_;
  std::size_t pending_place_ = 0;
};

// The same rules, building nothing: it keeps only the names of the open objects whose repeats
// it must refuse, and the type of the outermost value.
class Checker {
 public:
  explicit Checker(DuplicateKeys duplicates) : duplicates_(duplicates) {}

  void null() { place(Json::value_t::null); }
  void boolean(bool) { place(Json::value_t::boolean); }
  void integer(std::int64_t) { place(Json::value_t::number_integer); }
  void unsigned_integer(std::uint64_t) { place(Json::value_t::number_unsigned); }
  void floating(double) { place(Json::value_t::number_float); }
  void string(SecureString&&) { place(Json::value_t::string); }
  void start_object() { open(Json::value_t::object); }
  void start_array() { open(Json::value_t::array); }
  void end() { keys_.pop_back(); }

  Result<void> key(SecureString&& name) {
    if (refuses_repeats(duplicates_, keys_.size()) && !keys_.back().insert(name).second) return fail(repeated(name));
    return {};
  }

  Json::value_t root() const { return root_; }

 private:
  void open(Json::value_t kind) {
    place(kind);
    keys_.emplace_back();  // arrays too, so that the depth is the stack's size
  }

  void place(Json::value_t kind) {
    if (keys_.empty()) root_ = kind;
  }

  DuplicateKeys duplicates_;
  Json::value_t root_ = Json::value_t::discarded;
  std::vector<std::set<SecureString, std::less<>, SecureAllocator<SecureString>>> keys_;
};

template <class J>
Result<J> read_as(std::string_view text, JsonReadOptions options) {
  Builder<J> builder(options.duplicates);
  if (auto read = Parser(text, options.max_depth, builder).run(); !read) return fail(read.error());
  return builder.take();
}

}  // namespace

Result<Json> read_json(std::string_view text, JsonReadOptions options) { return read_as<Json>(text, options); }

Result<SecretJson> read_secret_json(std::string_view text, JsonReadOptions options) {
  return read_as<SecretJson>(text, options);
}

Result<Json::value_t> check_json(std::string_view text, JsonReadOptions options) {
  Checker checker(options.duplicates);
  if (auto read = Parser(text, options.max_depth, checker).run(); !read) return fail(read.error());
  return checker.root();
}

}  // namespace nimbrel::common
