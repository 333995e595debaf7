#include "desktop/gtk/page_call.hpp"

#include <jsc/jsc.h>
#include <sodium.h>

#include <cstring>

#include "desktop/arguments.hpp"

namespace nimbrel::desktop::gtk {
namespace {

}  // namespace

common::Result<std::string> call_command(JSCValue* message) {
  if (message == nullptr || !jsc_value_is_object(message) || jsc_value_is_array(message)) {
    return common::fail("invalid command message: expected an object {cmd, args}");
  }
  g_autoptr(JSCValue) cmd = jsc_value_object_get_property(message, "cmd");
  if (cmd == nullptr || !jsc_value_is_string(cmd)) {
    return common::fail("invalid command message: `cmd` must be a string");
  }
  g_autofree char* name = jsc_value_to_string(cmd);
  return std::string(name != nullptr ? name : "");
}

common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command) {
  g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
  if (args == nullptr || jsc_value_is_undefined(args)) return Arguments{};
  if (!jsc_value_is_object(args) || jsc_value_is_array(args) || jsc_value_is_function(args)) {
    return common::fail("invalid args for command `" + command + "`: expected an object");
  }
  JSCContext* context = jsc_value_get_context(args);
  ArgumentMembers members;
  g_auto(GStrv) names = jsc_value_object_enumerate_properties(args);
  common::Result<Arguments> outcome = Arguments{};
  for (gchar** name = names; name != nullptr && *name != nullptr; ++name) {
    g_autoptr(JSCValue) member = jsc_value_object_get_property(args, *name);
    if (member == nullptr || jsc_value_is_undefined(member)) continue;
    g_autofree char* json = jsc_value_to_json(member, 0);
    if (json == nullptr) {
      if (jsc_context_get_exception(context) != nullptr) {
        jsc_context_clear_exception(context);
        outcome = common::fail(invalid_args(*name, command, "not representable as JSON"));
        break;
      }
      continue;  // a function or symbol, which JSON leaves out
    }
    members.emplace_back(*name, common::SecureString(json));
    sodium_memzero(json, std::strlen(json));  // the copy GLib made may hold a passphrase
  }
  if (!outcome) return outcome;
  return Arguments(std::move(members));
}

}  // namespace nimbrel::desktop::gtk
