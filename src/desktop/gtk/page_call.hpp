#pragma once
// Reading a page call `{cmd, args}` as it arrives from the script message handler.
#include <string>

#include "common/result.hpp"
#include "desktop/invoke.hpp"

typedef struct _JSCValue JSCValue;

namespace nimbrel::desktop::gtk {

// The command name; the error is the refusal text.
common::Result<std::string> call_command(JSCValue* message);

// Each own enumerable property of `args` as its own JSON text, so every decoder can read its
// argument strictly; an undefined property is absent, as JSON.stringify would leave it out. A
// missing `args` is an empty set; anything but a plain object is refused.
common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command);

}  // namespace nimbrel::desktop::gtk
