/*
 * Routes page calls through the desktop layer's dispatch using this application's command table.
 */
#include "lib/dispatcher.hpp"

namespace nimbrel::lib {

bool invoke_handler(desktop::App& app, desktop::Invoke& call) { return desktop::dispatch(command_table(), app, call); }

}  // namespace nimbrel::lib
