#pragma once
// Runs the default main context until a condition holds, giving up after a time far beyond any
// slow machine, so that something that never happens fails its test instead of hanging it.
#include <glib.h>

#include <functional>

namespace nimbrel::testing {

// True when `done` held before `seconds` passed.
inline bool run_main_loop_until(const std::function<bool()>& done, guint seconds) {
  bool gave_up = false;
  const guint guard = g_timeout_add_seconds(
      seconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up);
  while (!done() && !gave_up) g_main_context_iteration(nullptr, TRUE);
  if (!gave_up) g_source_remove(guard);
  return !gave_up;
}

}  // namespace nimbrel::testing
