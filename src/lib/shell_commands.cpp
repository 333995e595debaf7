#include "lib/shell_commands.hpp"

#include "desktop_updates/state.hpp"

namespace nimbrel::lib {

void request_exit(desktop::App& app) {
  if (!app.lifecycle.request_exit(0)) app.lifecycle.exit_now(0);
}

Answer quit_app(desktop::App& app, const desktop::Invoke&) {
  if (!desktop_updates::update_installing(app)) request_exit(app);
  return JsonText{"null"};
}

Answer system_time_zone(desktop::App& app, const desktop::Invoke&) {
  auto zone = read_system_zone(app.system);
  if (!zone) return common::fail("unavailable");
  return desktop::to_json_text(Json(*zone));
}

}  // namespace nimbrel::lib
