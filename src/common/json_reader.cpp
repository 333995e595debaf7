#include "common/json_reader.hpp"

#include <utility>
#include <vector>

namespace nimbrel::common {
namespace {

// Builds the value through the SAX interface so that depth and duplicate keys are seen while
// parsing, before anything deep is built.
template <class J>
class StrictBuilder {
 public:
  explicit StrictBuilder(JsonReadOptions options) : options_(options) {}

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
      if (options_.duplicates == DuplicateKeys::refuse) return refuse("duplicate key `" + std::string(name.begin(), name.end()) + "`");
      if (!repeated_key_) repeated_key_ = std::string(name.begin(), name.end());
      object.erase(name);  // the repeated key keeps its last value
    }
    pending_key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (reason_.empty()) reason_ = error.what();
    return false;
  }

  J take() { return std::move(root_); }
  const std::string& reason() const { return reason_; }
  const std::optional<std::string>& repeated_key() const { return repeated_key_; }

 private:
  bool refuse(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  bool open(J container) {
    if (stack_.size() + 1 > options_.max_depth) {
      return refuse("nesting deeper than " + std::to_string(options_.max_depth) + " levels");
    }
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

  JsonReadOptions options_;
  J root_;
  std::vector<J*> stack_;
  typename J::string_t pending_key_;
  std::string reason_;
  std::optional<std::string> repeated_key_;
};

// The outer object of read_json_members: each member value goes to a builder of its own.
class MembersReader {
 public:
  explicit MembersReader(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return forward([](auto& b) { return b.null(); }); }
  bool boolean(bool value) { return forward([&](auto& b) { return b.boolean(value); }); }
  bool number_integer(Json::number_integer_t value) {
    return forward([&](auto& b) { return b.number_integer(value); });
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return forward([&](auto& b) { return b.number_unsigned(value); });
  }
  template <class Text>
  bool number_float(Json::number_float_t value, const Text& text) {
    return forward([&](auto& b) { return b.number_float(value, text); });
  }
  bool string(Json::string_t& value) { return forward([&](auto& b) { return b.string(value); }); }
  bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t size) {
    if (!started_) return started_ = true;
    ++depth_;
    return forward([&](auto& b) { return b.start_object(size); }, false);
  }
  bool start_array(std::size_t size) {
    if (!started_) return refuse("expected an object");
    ++depth_;
    return forward([&](auto& b) { return b.start_array(size); }, false);
  }
  bool end_object() {
    if (!member_) return true;  // the outer object
    --depth_;
    return forward([](auto& b) { return b.end_object(); });
  }
  bool end_array() {
    --depth_;
    return forward([](auto& b) { return b.end_array(); });
  }

  bool key(Json::string_t& name) {
    if (member_) return forward([&](auto& b) { return b.key(name); }, false);
    for (const auto& member : members_) {
      if (member.name == name) {
        error_ = {name, "duplicate key `" + name + "`"};
        return false;
      }
    }
    name_ = name;
    member_.emplace(JsonReadOptions{.duplicates = DuplicateKeys::keep_last, .max_depth = max_depth_});
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    if (member_) {
      member_->parse_error(position, token, error);
      return fail_member();
    }
    if (error_.reason.empty()) error_.reason = error.what();
    return false;
  }

  std::vector<JsonMember> take() { return std::move(members_); }
  JsonMembersError error() const {
    return error_.reason.empty() ? JsonMembersError{error_.member, "invalid JSON"} : error_;
  }

 private:
  // Scalars are rejected outside any member: the outer value must be an object.
  template <class Event>
  bool forward(Event&& event, bool may_finish = true) {
    if (!member_) return refuse("expected an object");
    if (!event(*member_)) return fail_member();
    if (may_finish && depth_ == 0) {
      members_.push_back({std::move(name_), member_->take(), member_->repeated_key()});
      member_.reset();
    }
    return true;
  }

  bool fail_member() {
    error_ = {name_, member_->reason().empty() ? std::string("invalid JSON") : member_->reason()};
    return false;
  }

  bool refuse(std::string reason) {
    error_ = {member_ ? name_ : std::string(), std::move(reason)};
    return false;
  }

  std::size_t max_depth_;
  bool started_ = false;
  std::size_t depth_ = 0;  // containers open inside the current member value
  std::string name_;
  std::optional<StrictBuilder<Json>> member_;
  std::vector<JsonMember> members_;
  JsonMembersError error_;
};

template <class J>
Result<J> read_as(std::string_view text, JsonReadOptions options) {
  StrictBuilder<J> builder(options);
  const bool parsed = J::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return fail(builder.reason().empty() ? std::string("invalid JSON") : builder.reason());
  return builder.take();
}

}  // namespace

Result<Json> read_json(std::string_view text, JsonReadOptions options) { return read_as<Json>(text, options); }

Result<SecretJson> read_secret_json(std::string_view text, JsonReadOptions options) {
  return read_as<SecretJson>(text, options);
}

Result<std::vector<JsonMember>, JsonMembersError> read_json_members(std::string_view text, std::size_t max_depth) {
  MembersReader reader(max_depth);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return fail(reader.error());
  return reader.take();
}

}  // namespace nimbrel::common
