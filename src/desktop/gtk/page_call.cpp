#include "desktop/gtk/page_call.hpp"

#include <jsc/jsc.h>
#include <sodium.h>

#include <cstring>
#include <string>


namespace nimbrel::desktop::gtk {
namespace {

// The string's UTF-8 bytes, all of them: jsc_value_to_string stops at the first NUL.
common::SecureString string_bytes(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  return bytes != nullptr ? take_wiped_text(bytes) : common::SecureString();
}

// The string's length in UTF-16 code units, from the engine, without converting it.
double string_length(JSCValue* value) {
  g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
  return length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
}

}  // namespace

common::SecureString take_wiped_text(GBytes* bytes) {
  gsize size = 0;
  // The engine's buffer, made for this call and held by nothing else; zeroed in place, since
  // g_bytes_unref_to_data would copy it (it was not allocated by g_malloc) and free it unwiped.
  auto* data = static_cast<char*>(const_cast<void*>(g_bytes_get_data(bytes, &size)));
  common::SecureString text = data != nullptr ? common::SecureString(data, size) : common::SecureString();
  if (data != nullptr) sodium_memzero(data, size);
  g_bytes_unref(bytes);
  return text;
}

common::Result<std::string> call_command(JSCValue* message, std::size_t max_chars) {
  if (message == nullptr || !jsc_value_is_object(message) || jsc_value_is_array(message)) {
    return common::fail("invalid command message: expected an object {cmd, args}");
  }
  g_autoptr(JSCValue) cmd = jsc_value_object_get_property(message, "cmd");
  if (cmd == nullptr || !jsc_value_is_string(cmd)) {
    return common::fail("invalid command message: `cmd` must be a string");
  }
  if (string_length(cmd) > static_cast<double>(max_chars)) {
    return common::fail("invalid command message: `cmd` is longer than any command");
  }
  const common::SecureString bytes = string_bytes(cmd);
  std::string name(bytes.begin(), bytes.end());
  if (name.find('\0') != std::string::npos) return common::fail("invalid command message: `cmd` holds NUL");
  return name;
}

common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command, std::size_t max_chars) {
  g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
  if (args == nullptr || jsc_value_is_undefined(args)) return Arguments{};
  if (!jsc_value_is_string(args)) {
    return common::fail("invalid args for command `" + command + "`: expected the JSON text of an object");
  }
  if (string_length(args) > static_cast<double>(max_chars)) {
    return common::fail("invalid args for command `" + command + "`: longer than " + std::to_string(max_chars) +
                        " characters");
  }
  return Arguments::unread(string_bytes(args));
}

}  // namespace nimbrel::desktop::gtk
