#pragma once
#include "desktop/framework.hpp"

namespace nimbrel::lib {

// The process entry: builds the generated context on an 8 MiB thread, registers the plug-ins and
// handlers, builds the application and runs its event loop. Ends the process with the loop's
// exit status once the exit hook has run, at once: standard streams flushed, no static destructor
// or atexit handler run, threads still inside a request ended by the kernel. A failed context
// exits with status 101, a failed build with status 1 after one line on standard error.
[[noreturn]] void run(desktop::Framework& framework);

// Registers the six plug-ins in order, the dispatcher, the setup hook and the handlers.
void configure(desktop::Framework& framework, const desktop::AssetOrigins& origins);

}  // namespace nimbrel::lib
