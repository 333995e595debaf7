#include "desktop/gtk/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "desktop/gtk/icon_file.hpp"
#include "desktop/gtk/main_loop.hpp"
#include "desktop/gtk/runtime_dir.hpp"

namespace nimbrel::desktop::gtk {

// One menu entry. The indicator may keep the menu after the tray is gone, so the entry holds a
// reference to its widget and disconnects its handler when it goes.
struct AppIndicatorTray::Item {
  AppIndicatorTray* tray;
  std::string id;
  GtkWidget* widget;

  Item(AppIndicatorTray* owner, std::string entry_id, GtkWidget* menu_item)
      : tray(owner), id(std::move(entry_id)), widget(GTK_WIDGET(g_object_ref_sink(menu_item))) {
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                       auto* item = static_cast<Item*>(data);
                       if (item->tray->on_item_) item->tray->on_item_(item->id);
                     }),
                     this);
  }
  ~Item() {
    g_signal_handlers_disconnect_by_data(widget, this);
    g_clear_object(&widget);
  }
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;
};

AppIndicatorTray::AppIndicatorTray(std::string identifier) : identifier_(std::move(identifier)) {}

AppIndicatorTray::~AppIndicatorTray() { g_clear_object(&indicator_); }

Status AppIndicatorTray::build(const TrayConfig& config, std::function<void(std::string_view id)> on_item) {
  // Copies: a caller that timed out must leave nothing the main loop could still reach.
  auto result = call_on_main<Status>([this, config, on_item] { return build_on_main(config, on_item); });
  if (!result) return common::fail("tray could not be built on the main loop");
  return *result;
}

Status AppIndicatorTray::build_on_main(const TrayConfig& config, std::function<void(std::string_view id)> on_item) {
  if (indicator_ != nullptr) return common::fail("tray already built");
  auto dir = runtime_dir();
  if (!dir) return common::fail(dir.error());
  // An absolute path rather than a name on an added theme path: without a StatusNotifier host
  // the indicator falls back to a status icon, whose theme-path comparison reads past GTK's
  // search-path array.
  const std::string icon_path = (*dir / (identifier_ + "-tray.png")).string();
  if (auto written = write_icon_png(config.icon_rgba, config.icon_size, icon_path); !written) return written;

  GtkWidget* menu = gtk_menu_new();
  on_item_ = std::move(on_item);
  for (const auto& entry : config.items) {
    items_.push_back(std::make_unique<Item>(this, entry.id, gtk_menu_item_new_with_label(entry.text.c_str())));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), items_.back()->widget);
  }
  gtk_widget_show_all(menu);

  AppIndicator* indicator =
      app_indicator_new(identifier_.c_str(), icon_path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  app_indicator_set_icon_full(indicator, icon_path.c_str(), config.tooltip.c_str());
  app_indicator_set_title(indicator, config.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  indicator_ = indicator;
  return {};
}

}  // namespace nimbrel::desktop::gtk
