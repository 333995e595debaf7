/*
 * Reads named command arguments as JSON text from the call and turns every failure into one
 * invalid-args message. json_arg parses the text with the strict reader, and string_arg adds a
 * type check on top of it.
 */
#include "lib/arguments.hpp"

namespace nimbrel::lib {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  // For example, key "request", command "update" and reason "missing field `op`" give "invalid
  // args `request` for command `update`: missing field `op`".
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

common::Result<common::Json> json_arg(const desktop::Invoke& call, std::string_view key,
                                      common::DuplicateKeys duplicates) {
  auto text = call.args.find(key);
  if (!text) {
    return common::fail(invalid_args(key, call.command,
                                     "command " + call.command + " missing required key " + std::string(key)));
  }
  // The duplicate-key policy is chosen by the caller; decoded_arg passes refuse.
  auto value = common::read_json(*text, {.duplicates = duplicates});
  if (!value) return common::fail(invalid_args(key, call.command, value.error()));
  return value;
}

common::Result<std::string> string_arg(const desktop::Invoke& call, std::string_view key) {
  auto value = json_arg(call, key);
  if (!value) return common::fail(value.error());
  // A JSON value of any other type, such as a number, is refused with its type name in the reason.
  if (!value->is_string()) {
    return common::fail(invalid_args(key, call.command, "invalid type: " + std::string(value->type_name()) +
                                                            ", expected a string"));
  }
  return value->get<std::string>();
}

}  // namespace nimbrel::lib
