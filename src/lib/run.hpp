#pragma once
#include "desktop/framework.hpp"

namespace nimbrel::lib {

// The process entry: builds the generated context on an 8 MiB thread, registers the plug-ins and
// handlers, builds the application and runs its event loop. Ends the process with the loop's
// exit status; a failed context exits with status 101, a failed build with status 1 after one
// line on standard error.
[[noreturn]] void run(desktop::Framework& framework);

// Registers the six plug-ins in order, the dispatcher, the setup hook and the handlers.
void configure(desktop::Framework& framework, const desktop::AssetOrigins& origins);

}  // namespace nimbrel::lib
