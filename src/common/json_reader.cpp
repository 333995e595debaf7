#include "common/json_reader.hpp"

#include <set>
#include <utility>
#include <vector>

namespace nimbrel::common {
namespace {

// The rules both readers apply while parsing, seen before anything deep is built: nesting depth
// and repeated keys. Keeps the reason the first broken rule gives.
class StrictRules {
 public:
  explicit StrictRules(JsonReadOptions options) : options_(options) {}

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (reason_.empty()) reason_ = error.what();
    return false;
  }

  const std::string& reason() const { return reason_; }

 protected:
  bool refuse(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  // False, with the reason, when a container opened inside `open` others would nest too deep.
  bool may_open(std::size_t open) {
    if (open + 1 > options_.max_depth) {
      return refuse("nesting deeper than " + std::to_string(options_.max_depth) + " levels");
    }
    return true;
  }

  // Whether a key repeated in an object inside `open` containers (itself included) is refused.
  bool refuses_repeats(std::size_t open) const {
    return options_.duplicates == DuplicateKeys::refuse ||
           (options_.duplicates == DuplicateKeys::refuse_top_level && open == 1);
  }

  template <class Name>
  bool refuse_repeated(const Name& name) {
    return refuse("duplicate key `" + std::string(name.begin(), name.end()) + "`");
  }

 private:
  JsonReadOptions options_;
  std::string reason_;
};

// Builds the value through the SAX interface so that depth and duplicate keys are seen while
// parsing, before anything deep is built.
template <class J>
class StrictBuilder : public StrictRules {
 public:
  explicit StrictBuilder(JsonReadOptions options) : StrictRules(options) {}

  bool null() { return place(J(nullptr)); }
  bool boolean(bool value) { return place(J(value)); }
  bool number_integer(typename J::number_integer_t value) { return place(J(value)); }
  bool number_unsigned(typename J::number_unsigned_t value) { return place(J(value)); }
  template <class Text>  // the binary readers hand a plain std::string here
  bool number_float(typename J::number_float_t value, const Text&) { return place(J(value)); }
  bool string(typename J::string_t& value) { return place(J(std::move(value))); }
  bool binary(typename J::binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(J::object()); }
  bool start_array(std::size_t) { return open(J::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(typename J::string_t& name) {
    J& object = *stack_.back();
    if (object.contains(name)) {
      if (refuses_repeats(stack_.size())) return refuse_repeated(name);
      object.erase(name);  // the repeated key keeps its last value
    }
    pending_key_ = std::move(name);
    return true;
  }

  J take() { return std::move(root_); }

 private:
  bool open(J container) {
    if (!may_open(stack_.size())) return false;
    J* slot = insert(std::move(container));
    stack_.push_back(slot);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  bool place(J value) {
    insert(std::move(value));
    return true;
  }

  J* insert(J value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    J& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    auto [where, inserted] = parent.emplace(std::move(pending_key_), std::move(value));
    (void)inserted;
    return &where.value();
  }

  J root_;
  std::vector<J*> stack_;
  typename J::string_t pending_key_;
};

// The same rules, building nothing: it keeps only the keys of the open objects whose repeats it
// must refuse. The lexer's buffers are a SecretJson's, in wiped memory.
class StrictChecker : public StrictRules {
 public:
  using J = SecretJson;

  explicit StrictChecker(JsonReadOptions options) : StrictRules(options) {}

  bool null() { return place(J::value_t::null); }
  bool boolean(bool) { return place(J::value_t::boolean); }
  bool number_integer(J::number_integer_t) { return place(J::value_t::number_integer); }
  bool number_unsigned(J::number_unsigned_t) { return place(J::value_t::number_unsigned); }
  template <class Text>
  bool number_float(J::number_float_t, const Text&) { return place(J::value_t::number_float); }
  bool string(J::string_t&) { return place(J::value_t::string); }
  bool binary(J::binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(J::value_t::object); }
  bool start_array(std::size_t) { return open(J::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(J::string_t& name) {
    if (refuses_repeats(keys_.size()) && !keys_.back().insert(name).second) return refuse_repeated(name);
    return true;
  }

  J::value_t root() const { return root_; }

 private:
  bool open(J::value_t kind) {
    if (!may_open(keys_.size())) return false;
    place(kind);
    keys_.emplace_back();  // arrays too, so that the depth is the stack's size
    return true;
  }

  bool close() {
    keys_.pop_back();
    return true;
  }

  bool place(J::value_t kind) {
    if (keys_.empty()) root_ = kind;
    return true;
  }

  J::value_t root_ = J::value_t::discarded;
  // Keys may be secrets too: their nodes are wiped like the strings.
  std::vector<std::set<SecureString, std::less<>, SecureAllocator<SecureString>>> keys_;
};

// The parser ends its input at a NUL byte and skips a leading byte-order mark: either would let
// bytes through that were never parsed as JSON.
Result<void> plain_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return fail("a NUL byte is not JSON");
  if (text.starts_with("\xEF\xBB\xBF")) return fail("a byte-order mark is not JSON");
  return {};
}

template <class J, class Handler>
Result<void> sax_read(std::string_view text, Handler& handler) {
  if (auto plain = plain_text(text); !plain) return plain;
  const bool parsed = J::sax_parse(text.begin(), text.end(), &handler, nlohmann::detail::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return fail(handler.reason().empty() ? std::string("invalid JSON") : handler.reason());
  return {};
}

template <class J>
Result<J> read_as(std::string_view text, JsonReadOptions options) {
  StrictBuilder<J> builder(options);
  if (auto read = sax_read<J>(text, builder); !read) return fail(read.error());
  return builder.take();
}

}  // namespace

Result<Json> read_json(std::string_view text, JsonReadOptions options) { return read_as<Json>(text, options); }

Result<SecretJson> read_secret_json(std::string_view text, JsonReadOptions options) {
  return read_as<SecretJson>(text, options);
}

Result<Json::value_t> check_json(std::string_view text, JsonReadOptions options) {
  StrictChecker checker(options);
  if (auto read = sax_read<SecretJson>(text, checker); !read) return fail(read.error());
  return checker.root();
}


}  // namespace nimbrel::common
