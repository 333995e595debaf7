#include "desktop/arguments.hpp"

namespace nimbrel::desktop {
namespace {

Rejection missing(const Invoke& call, std::string_view key) {
  return Rejection::refusal(
      invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key)));
}

Rejection not_a_string(const Invoke& call, std::string_view key, std::string_view type) {
  return Rejection::refusal(
      invalid_args(key, call.command, "invalid type: " + std::string(type) + ", expected a string"));
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

Decoded<common::Json> json_arg(const Invoke& call, std::string_view key, common::DuplicateKeys duplicates) {
  auto text = call.args.find(key);
  if (!text) return common::fail(missing(call, key));
  auto value = common::read_json(*text, {.duplicates = duplicates});
  if (!value) return common::fail(Rejection::refusal(invalid_args(key, call.command, value.error())));
  return std::move(value).value();
}

Decoded<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto value = json_arg(call, key);
  if (!value) return common::fail(value.error());
  if (!value->is_string()) return common::fail(not_a_string(call, key, value->type_name()));
  return value->get<std::string>();
}

Decoded<common::SecureString> secret_string_arg(const Invoke& call, std::string_view key) {
  auto text = call.args.find(key);
  if (!text) return common::fail(missing(call, key));
  auto value = common::read_secret_json(*text);
  if (!value) return common::fail(Rejection::refusal(invalid_args(key, call.command, value.error())));
  if (!value->is_string()) return common::fail(not_a_string(call, key, value->type_name()));
  return std::move(value->get_ref<common::SecureString&>());
}

}  // namespace nimbrel::desktop
