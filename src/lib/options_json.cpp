#include "lib/options_json.hpp"

#include <array>

namespace nimbrel::lib {
namespace {

using common::Json;

constexpr std::array<const char*, 3> kFields{"background", "notifications", "autostart"};

std::string type_error(const Json& value, const char* expected) {
  return std::string("invalid type: ") + value.type_name() + ", expected " + expected;
}

common::Result<bool> read_flag(const Json& value) {
  if (!value.is_boolean()) return common::fail(type_error(value, "a boolean"));
  return value.get<bool>();
}

common::Result<Options> from_flags(const std::array<const Json*, 3>& values) {
  std::array<bool, 3> flags{};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    auto flag = read_flag(*values[i]);
    if (!flag) return common::fail(flag.error());
    flags[i] = *flag;
  }
  return Options{.background = flags[0], .notifications = flags[1], .autostart = flags[2]};
}

}  // namespace

common::Result<Options> read_options(const Json& value) {
  if (value.is_array()) {
    if (value.size() != kFields.size()) {
      return common::fail("invalid length " + std::to_string(value.size()) +
                          ", expected struct Options with 3 elements");
    }
    return from_flags({&value[0], &value[1], &value[2]});
  }
  if (!value.is_object()) return common::fail(type_error(value, "struct Options"));
  for (const auto& [key, member] : value.items()) {
    if (key != kFields[0] && key != kFields[1] && key != kFields[2]) {
      return common::fail("unknown field `" + key + "`, expected one of `background`, `notifications`, `autostart`");
    }
  }
  std::array<const Json*, 3> members{};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    auto found = value.find(kFields[i]);
    if (found == value.end()) return common::fail(std::string("missing field `") + kFields[i] + "`");
    members[i] = &*found;
  }
  return from_flags(members);
}

common::Result<Options> read_options_text(std::string_view text) {
  auto value = common::read_json(text, {.duplicates = common::DuplicateKeys::refuse});
  if (!value) return common::fail(value.error());
  return read_options(*value);
}

std::string options_to_json(const Options& options) {
  auto flag = [](bool on) { return on ? "true" : "false"; };
  return std::string("{\"background\":") + flag(options.background) + ",\"notifications\":" +
         flag(options.notifications) + ",\"autostart\":" + flag(options.autostart) + "}";
}

}  // namespace nimbrel::lib
