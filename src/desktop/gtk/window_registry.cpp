/*
 * Keeps the list of web windows behind one mutex so any thread can look them up, add or remove
 * them; lookups return shared_ptr copies, which keep a window object alive after its removal.
 */
#include "desktop/gtk/window_registry.hpp"

#include <algorithm>

namespace nimbrel::desktop::gtk {

std::shared_ptr<WebWindow> WindowRegistry::find_web_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  // Linear search; since add() does not check labels, the first window added under a repeated
  // label wins.
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& window) { return window->label() == label; });
  return found == windows_.end() ? nullptr : *found;
}

std::vector<std::shared_ptr<WebWindow>> WindowRegistry::all() {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so callers iterate without holding it.
  return windows_;
}

void WindowRegistry::add(std::shared_ptr<WebWindow> window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(window));
}

void WindowRegistry::remove(const WebWindow& window) {
  std::lock_guard lock(mutex_);
  // Matches by address, so removing a window that is not listed does nothing.
  std::erase_if(windows_, [&](const auto& entry) { return entry.get() == &window; });
}

}  // namespace nimbrel::desktop::gtk
