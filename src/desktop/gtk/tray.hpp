#pragma once
// The tray icon: a StatusNotifier item through libayatana-appindicator3 with a GtkMenu. The
// indicator takes icon names or paths, not pixels, so the RGBA icon is written to a PNG in the
// runtime folder first. Without a StatusNotifier host on the desktop the item is simply not shown.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

class AppIndicatorTray final : public Tray {
 public:
  explicit AppIndicatorTray(std::string identifier);
  ~AppIndicatorTray() override;
  Status build(const TrayConfig& config, std::function<void(std::string_view id)> on_item) override;

 private:
  struct Item;
  Status build_on_main(const TrayConfig& config, std::function<void(std::string_view id)> on_item);

  std::string identifier_;
  void* indicator_ = nullptr;  // AppIndicator*, kept for the whole run
  std::function<void(std::string_view)> on_item_;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace nimbrel::desktop::gtk
