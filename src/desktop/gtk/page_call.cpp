#include "desktop/gtk/page_call.hpp"

#include <jsc/jsc.h>

#include "desktop/arguments.hpp"

namespace nimbrel::desktop::gtk {
namespace {

struct Property {
  JSCValue* value;
  explicit Property(JSCValue* object, const char* name) : value(jsc_value_object_get_property(object, name)) {}
  ~Property() {
    if (value != nullptr) g_object_unref(value);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
};

std::string take_string(char* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

}  // namespace

common::Result<std::string> call_command(JSCValue* message) {
  if (message == nullptr || !jsc_value_is_object(message) || jsc_value_is_array(message)) {
    return common::fail("invalid command message: expected an object {cmd, args}");
  }
  Property cmd(message, "cmd");
  if (cmd.value == nullptr || !jsc_value_is_string(cmd.value)) {
    return common::fail("invalid command message: `cmd` must be a string");
  }
  return take_string(jsc_value_to_string(cmd.value));
}

common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command) {
  Property args(message, "args");
  if (args.value == nullptr || jsc_value_is_undefined(args.value)) return Arguments{};
  if (!jsc_value_is_object(args.value) || jsc_value_is_array(args.value) || jsc_value_is_function(args.value)) {
    return common::fail("invalid args for command `" + command + "`: expected an object");
  }
  JSCContext* context = jsc_value_get_context(args.value);
  std::vector<std::pair<std::string, std::string>> members;
  gchar** names = jsc_value_object_enumerate_properties(args.value);
  common::Result<Arguments> outcome = Arguments{};
  for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
    Property member(args.value, *name);
    if (member.value == nullptr || jsc_value_is_undefined(member.value)) continue;
    char* json = jsc_value_to_json(member.value, 0);
    if (json == nullptr) {
      if (jsc_context_get_exception(context) != nullptr) {
        jsc_context_clear_exception(context);
        outcome = common::fail(invalid_args(*name, command, "not representable as JSON"));
        break;
      }
      continue;  // a function or symbol, which JSON leaves out
    }
    members.emplace_back(*name, take_string(json));
  }
  g_strfreev(names);
  if (!outcome) return outcome;
  return Arguments(std::move(members));
}

}  // namespace nimbrel::desktop::gtk
