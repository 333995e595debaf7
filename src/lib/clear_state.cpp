/*
 * Clears the clock state in a fixed order, refusing at the first failure. It fetches the managed
 * states and the "expected" argument, refuses while the tracker vault is sealed, drops pending
 * reminders, turns autostart off, writes the cleared store state and finally resets the in-memory
 * options. The answer carries the written state.
 */
#include "lib/clear_state.hpp"

#include "desktop/arguments.hpp"
#include "lib/clock_store.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/vault_database.hpp"
#include "reminders/state.hpp"

namespace nimbrel::lib {

desktop::Answer clear_state(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  // The same "State" name is looked up for a second, different type here.
  auto pending = desktop::managed<reminders::State>(app, call, "State");
  if (!pending) return common::fail(pending.error());
  auto expected = desktop::string_arg(call, "expected");
  if (!expected) return common::fail(expected.error());

  // Nothing changes while encrypted tracker records exist, nor when the vault cannot be read. The
  // tracker's lock is held to the end, so no enrollment can slip in between.
  auto tracker = app.states.get<logging_service::PrivateLogging>();
  if (!tracker) return common::fail(common::Code::failed);
  // This lock is held until the function returns, across every step below.
  auto vault = tracker->state.lock();
  // A poisoned lock and an absent vault are both answered with failed.
  if (!vault || !**vault) return common::fail(common::Code::failed);
  auto meta = logging_service::read_vault_meta((***vault).database);
  if (!meta) return common::fail(common::Code::failed);
  // A sealed vault refuses with logging_active, before anything has changed.
  if (meta->sealed) return common::fail(common::Code::logging_active);

  {
    // The inner scope releases the schedule lock before autostart is touched.
    auto schedule = (*pending)->schedule.lock();
    if (!schedule) return common::fail(common::Code::failed);
    (*schedule)->drop_pending();
  }

  auto registered = app.autostart.is_enabled();
  if (!registered) return common::fail(common::Code::failed);
  // Disabling is attempted only when autostart is registered; a failed query or a failed disable
  // answers failed.
  if (*registered && !app.autostart.disable()) return common::fail(common::Code::failed);

  const WallClock now = [&app] { return app.system.now_ms(); };
  StoreResult cleared =
      with_clock_store(**state, [&](ClockDatabase& store) { return write_state(store, *expected, std::nullopt, now); });
  if (!cleared) return common::fail(cleared.error());

  {
    auto options = (*state)->options.lock();
    // Options are reset only after the store write has succeeded.
    if (!options) return common::fail(common::Code::failed);
    **options = Options{};
  }
  return answer_state(std::move(cleared));
}

}  // namespace nimbrel::lib
