#include "desktop/arguments.hpp"

namespace nimbrel::desktop {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

common::Result<Arguments> read_arguments(std::string_view text, std::string_view command) {
  auto members = common::read_json_members(text);
  if (!members) {
    const auto& error = members.error();
    if (error.member.empty()) return common::fail("invalid args for command `" + std::string(command) + "`: " + error.reason);
    return common::fail(invalid_args(error.member, command, error.reason));
  }
  for (const auto& member : *members) {
    if (member.name.find('\0') != std::string::npos) {
      return common::fail("invalid args for command `" + std::string(command) + "`: an argument name holds NUL");
    }
  }
  return Arguments(std::move(members).value());
}

Decoded<const common::Json*> json_arg(const Invoke& call, std::string_view key, common::DuplicateKeys duplicates) {
  const auto* member = call.args.find(key);
  if (member == nullptr) {
    return common::fail(Rejection::refusal(
        invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key))));
  }
  if (member->repeated_key && duplicates == common::DuplicateKeys::refuse) {
    return common::fail(
        Rejection::refusal(invalid_args(key, call.command, "duplicate key `" + *member->repeated_key + "`")));
  }
  return &member->value;
}

Decoded<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto value = json_arg(call, key);
  if (!value) return common::fail(value.error());
  if (!(*value)->is_string()) {
    return common::fail(Rejection::refusal(invalid_args(
        key, call.command, "invalid type: " + std::string((*value)->type_name()) + ", expected a string")));
  }
  return (*value)->get<std::string>();
}

}  // namespace nimbrel::desktop
