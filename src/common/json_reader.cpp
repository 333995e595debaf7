#include "common/json_reader.hpp"

#include <utility>
#include <vector>

namespace nimbrel::common {
namespace {

// Builds the value through the SAX interface so that depth and duplicate keys are seen while
// parsing, before anything deep is built.
class StrictBuilder {
 public:
  explicit StrictBuilder(JsonReadOptions options) : options_(options) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)); }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& name) {
    Json& object = *stack_.back();
    if (object.contains(name)) {
      if (options_.duplicates == DuplicateKeys::refuse) return refuse("duplicate key `" + name + "`");
      object.erase(name);  // the repeated key keeps its last value
    }
    pending_key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (reason_.empty()) reason_ = error.what();
    return false;
  }

  Json take() { return std::move(root_); }
  const std::string& reason() const { return reason_; }

 private:
  bool refuse(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  bool open(Json container) {
    if (stack_.size() + 1 > options_.max_depth) {
      return refuse("nesting deeper than " + std::to_string(options_.max_depth) + " levels");
    }
    Json* slot = insert(std::move(container));
    stack_.push_back(slot);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  bool place(Json value) {
    insert(std::move(value));
    return true;
  }

  Json* insert(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    auto [where, inserted] = parent.emplace(std::move(pending_key_), std::move(value));
    (void)inserted;
    return &where.value();
  }

  JsonReadOptions options_;
  Json root_;
  std::vector<Json*> stack_;
  std::string pending_key_;
  std::string reason_;
};

}  // namespace

Result<Json> read_json(std::string_view text, JsonReadOptions options) {
  StrictBuilder builder(options);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return fail(builder.reason().empty() ? std::string("invalid JSON") : builder.reason());
  return builder.take();
}


}  // namespace nimbrel::common
