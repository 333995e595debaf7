/*
 * Implements the quit and time-zone commands. quit_app requests an exit only when no update is
 * installing and answers null in both cases. system_time_zone returns the system zone as a JSON
 * string.
 */
#include "lib/shell_commands.hpp"

#include "desktop/system_zone.hpp"
#include "desktop_updates/state.hpp"

namespace nimbrel::lib {

void request_exit(desktop::App& app) {
  // When the loop refuses the request, the app exits at once with the same status.
  if (!app.lifecycle.request_exit(0)) app.lifecycle.exit_now(0);
}

bool update_installing(desktop::App& app) {
  auto updates = app.states.get<desktop_updates::State>();
  return updates && desktop_updates::installing(*updates);
}

desktop::Answer quit_app(desktop::App& app, const desktop::Invoke&) {
  if (!update_installing(app)) request_exit(app);
  return desktop::JsonText{"null"};
}

desktop::Answer system_time_zone(desktop::App& app, const desktop::Invoke&) {
  auto zone = desktop::read_system_zone(app.system);
  if (!zone) return common::fail(common::Code::unavailable);
  return desktop::to_json_text(common::Json(*zone));
}

}  // namespace nimbrel::lib
