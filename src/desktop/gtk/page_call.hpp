#pragma once
// Reading a page call `{cmd, args}` as it arrives from the script message handler: `cmd` is the
// command name, `args` the JSON text of the arguments object (absent for none).
#include <string>

#include "common/result.hpp"
#include "desktop/invoke.hpp"

typedef struct _JSCValue JSCValue;

namespace nimbrel::desktop::gtk {

// The command name, read with its length; the error is the refusal text. A name holding NUL is
// refused: no command is named so, and a C string would cut it into another name.
common::Result<std::string> call_command(JSCValue* message);

// The arguments, read in one pass from their JSON text; the error is the refusal text.
common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command);

}  // namespace nimbrel::desktop::gtk
