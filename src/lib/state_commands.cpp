/*
 * Exposes reading and committing the clock document as commands. Each looks up State, builds a
 * wall clock from the system's millisecond time, and runs its store operation through
 * with_clock_store; answer_state turns the result into the answer.
 */
#include "lib/state_commands.hpp"

#include "desktop/arguments.hpp"
#include "lib/clock_store.hpp"

namespace nimbrel::lib {

desktop::Answer read_state(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  // The clock is passed as a callable rather than as one reading, so the store operation reads the
  // time when it needs it.
  const WallClock now = [&app] { return app.system.now_ms(); };
  return answer_state(with_clock_store(**state, [&](ClockDatabase& store) { return fetch_valid_state(store, now); }));
}

desktop::Answer commit_state(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  auto expected = desktop::string_arg(call, "expected");
  // Both arguments are checked before the store is touched, so a malformed call changes nothing.
  if (!expected) return common::fail(expected.error());
  auto data = desktop::json_arg(call, "data");
  if (!data) return common::fail(data.error());
  const WallClock now = [&app] { return app.system.now_ms(); };
  return answer_state(
      with_clock_store(**state, [&](ClockDatabase& store) { return write_state(store, *expected, *data, now); }));
}

}  // namespace nimbrel::lib
