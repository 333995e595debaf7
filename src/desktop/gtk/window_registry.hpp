/*
 * Declares the label lookup of web windows that the core reaches as its Windows port; find()
 * answers the same object as find_web_window(), widened to Window.
 */
#pragma once
// The application's web windows by label, reachable from any thread.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/gtk/web_window.hpp"
#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

class WindowRegistry final : public Windows {
 public:
  std::shared_ptr<Window> find(std::string_view label) override { return find_web_window(label); }
  std::shared_ptr<WebWindow> find_web_window(std::string_view label);
  std::vector<std::shared_ptr<WebWindow>> all();
  void add(std::shared_ptr<WebWindow> window);
  void remove(const WebWindow& window);

 private:
  std::mutex mutex_;
  // In insertion order; labels are not checked for uniqueness.
  std::vector<std::shared_ptr<WebWindow>> windows_;
};

}  // namespace nimbrel::desktop::gtk
