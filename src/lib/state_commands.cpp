#include "lib/state_commands.hpp"

#include "desktop/arguments.hpp"
#include "lib/clock_store.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::lib {

using common::sqlite::Database;

desktop::Answer read_state(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  return answer_state(with_clock_store(**state, [&](const Database& database) -> StoreResult {
    auto current = fetch_state(database);
    if (current && current->data && !validation::validate_clock_state(*current->data, app.system.now_ms())) {
      return common::fail(common::Code::invalid_data);
    }
    return current;
  }));
}

desktop::Answer commit_state(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  auto expected = desktop::string_arg(call, "expected");
  if (!expected) return common::fail(expected.error());
  auto data = desktop::json_arg(call, "data");
  if (!data) return common::fail(data.error());
  const WallClock now = [&app] { return app.system.now_ms(); };
  return answer_state(with_clock_store(
      **state, [&](const Database& database) { return write_state(database, *expected, **data, now); }));
}

}  // namespace nimbrel::lib
