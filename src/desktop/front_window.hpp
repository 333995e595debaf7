#pragma once
// Whether window "main" is in front of the user: visible, focused and not minimized. Each query
// is asked only when the one before allowed it; a failed query or a missing window counts as
// not in front.
#include "desktop/ports.hpp"

namespace nimbrel::desktop {

inline bool main_window_in_front(Windows& windows) {
  auto window = windows.find("main");
  if (!window) return false;
  if (window->is_visible() != true) return false;
  if (window->is_focused() != true) return false;
  return window->is_minimized() == false;
}

}  // namespace nimbrel::desktop
