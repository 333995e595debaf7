/*
 * Reads and writes the three desktop options against the shared State, the launch-at-login
 * facility, the reminder schedule and the stored row. desktop_options copies the flags under their
 * lock and replaces autostart with what the facility reports. set_desktop_options applies a change
 * in a fixed order and returns at the first failure without undoing earlier steps.
 */
#include "lib/options_commands.hpp"

#include "desktop/arguments.hpp"
#include "lib/options_json.hpp"
#include "lib/options_store.hpp"
#include "lib/state.hpp"
#include "reminders/state.hpp"

namespace nimbrel::lib {

desktop::Answer desktop_options(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  Options options;
  {
    auto flags = (*state)->options.lock();
    if (!flags) return common::fail(common::Code::failed);
    // The copy is taken inside the block, so the options lock is released before the autostart
    // facility is queried.
    options = **flags;
  }
  auto registered = app.autostart.is_enabled();
  if (!registered) return common::fail(common::Code::failed);
  options.autostart = *registered;
  return desktop::json_text(options_to_json(options));
}

desktop::Answer set_desktop_options(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  // Both managed states and the decoded options are obtained before anything changes, so a missing
  // state or a malformed argument fails the command with nothing applied.
  auto pending = desktop::managed<reminders::State>(app, call, "State");
  if (!pending) return common::fail(pending.error());
  auto options = desktop::decoded_arg<Options>(call, "options", read_options);
  if (!options) return common::fail(options.error());

  auto registered = app.autostart.is_enabled();
  if (!registered) return common::fail(common::Code::failed);
  // The facility is touched only when its current state differs, so repeating a call with the same
  // value changes nothing there.
  if (*registered != options->autostart) {
    auto changed = options->autostart ? app.autostart.enable() : app.autostart.disable();
    if (!changed) return common::fail(common::Code::failed);
  }

  if (!options->notifications) {
    auto schedule = (*pending)->schedule.lock();
    if (!schedule) return common::fail(common::Code::failed);
    (*schedule)->drop_pending();
  }

  {
    auto slot = (*state)->store.lock();
    if (!slot) return common::fail(common::Code::failed);
    // A store that failed to open keeps its error code, which is answered as it is; the in-memory
    // flags are then left unchanged.
    if (auto* code = std::get_if<common::Code>(&**slot)) return common::fail(*code);
    if (!write_stored_options(std::get<ClockDatabase>(**slot).database, *options)) {
      return common::fail(common::Code::failed);
    }
  }

  // The flags are updated last, only after the row has been written.
  auto flags = (*state)->options.lock();
  if (!flags) return common::fail(common::Code::failed);
  **flags = *options;
  return desktop::JsonText{"null"};
}

}  // namespace nimbrel::lib
