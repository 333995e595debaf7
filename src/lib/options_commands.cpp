#include "lib/options_commands.hpp"

#include "lib/arguments.hpp"
#include "lib/options_json.hpp"
#include "lib/options_store.hpp"
#include "lib/state.hpp"

namespace nimbrel::lib {

Answer desktop_options(desktop::App& app, const desktop::Invoke& call) {
  auto state = managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  Options options;
  {
    auto flags = (*state)->options.lock();
    if (!flags) return common::fail("failed");
    options = **flags;
  }
  auto registered = app.autostart.is_enabled();
  if (!registered) return common::fail("failed");
  options.autostart = *registered;
  return JsonText{options_to_json(options)};
}

Answer set_desktop_options(desktop::App& app, const desktop::Invoke& call) {
  auto state = managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  auto options = decoded_arg<Options>(call, "options", read_options);
  if (!options) return common::fail(options.error());

  auto registered = app.autostart.is_enabled();
  if (!registered) return common::fail("failed");
  if (*registered != options->autostart) {
    auto changed = options->autostart ? app.autostart.enable() : app.autostart.disable();
    if (!changed) return common::fail("failed");
  }

  if (!options->notifications) {
    auto schedule = (*state)->schedule.lock();
    if (!schedule) return common::fail("failed");
    (*schedule)->drop_pending();
  }

  {
    auto slot = (*state)->store.lock();
    if (!slot) return common::fail("failed");
    if (auto* code = std::get_if<std::string>(&**slot)) return common::fail(*code);
    if (!write_stored_options(std::get<ClockDatabase>(**slot), *options)) return common::fail("failed");
  }

  auto flags = (*state)->options.lock();
  if (!flags) return common::fail("failed");
  **flags = *options;
  return JsonText{"null"};
}

}  // namespace nimbrel::lib
