#include "desktop/arguments.hpp"

namespace nimbrel::desktop {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

Decoded<common::Json> json_arg(const Invoke& call, std::string_view key, common::DuplicateKeys duplicates) {
  auto text = call.args.find(key);
  if (!text) {
    return common::fail(Rejection::refusal(
        invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key))));
  }
  auto value = common::read_json(*text, {.duplicates = duplicates});
  if (!value) return common::fail(Rejection::refusal(invalid_args(key, call.command, value.error())));
  return std::move(value).value();
}

Decoded<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto value = json_arg(call, key);
  if (!value) return common::fail(value.error());
  if (!value->is_string()) {
    return common::fail(Rejection::refusal(invalid_args(
        key, call.command, "invalid type: " + std::string(value->type_name()) + ", expected a string")));
  }
  return value->get<std::string>();
}

}  // namespace nimbrel::desktop
