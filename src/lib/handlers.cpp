/*
 * Reacts to window, page-load, tray, notification and second-launch events for window "main". A
 * close request is decided in order: an installing update refuses it; otherwise private logging is
 * invalidated, and the window is hidden when the background option is on or the application is
 * asked to exit. Tray "show", notification clicks and second launches all end in
 * bring_main_forward.
 */
#include "lib/handlers.hpp"

#include "desktop_updates/state.hpp"
#include "lib/shell_commands.hpp"
#include "lib/state.hpp"
#include "private_logging/invalidate.hpp"

namespace nimbrel::lib {
namespace {

constexpr std::string_view kMainLabel = "main";

// A poisoned options lock counts as background off.
bool background_on(desktop::App& app) {
  auto state = app.states.get<State>();
  if (!state) return false;
  auto options = state->options.lock();
  return options && (*options)->background;
}

}  // namespace

void on_window_event(desktop::App& app, std::string_view window_label, desktop::WindowEvent event,
                     desktop::CloseRequest& close) {
  // A destroyed window needs no close decision, only the invalidation.
  if (event == desktop::WindowEvent::destroyed) {
    private_logging::invalidate_private_logging(app);
    return;
  }
  if (event != desktop::WindowEvent::close_requested) return;
  // Checked before invalidating, so a close refused during an install leaves private logging
  // untouched.
  if (update_installing(app)) {
    close.prevent();
    return;
  }
  private_logging::invalidate_private_logging(app);
  if (background_on(app)) {
    close.prevent();
    if (auto window = app.windows.find(window_label)) window->post_hide();
    return;
  }
  request_exit(app);
}

void on_page_load(desktop::App& app, std::string_view webview_label, desktop::PageLoadEvent event) {
  if (webview_label != kMainLabel || event != desktop::PageLoadEvent::started) return;
  if (auto updates = app.states.get<desktop_updates::State>()) {
    if (auto fields = updates->fields.lock()) {
      // Reset only outside installing; a lock that cannot be taken skips the reset, but
      // invalidation below still runs.
      if ((*fields)->snapshot.phase != desktop_updates::Phase::installing) desktop_updates::reset_update(**fields);
    }
  }
  private_logging::invalidate_private_logging(app);
}

void on_tray_menu_event(desktop::App& app, std::string_view item_id) {
  if (item_id == "show") {
    bring_main_forward(app);
  } else if (item_id == "quit") {
    // Quit is ignored while an update installs, as a close request is.
    if (!update_installing(app)) request_exit(app);
  }
}

void on_notification_activated(desktop::App& app) { on_tray_menu_event(app, "show"); }

void on_second_instance(desktop::App& app, const std::vector<std::string>&, const std::string&) {
  bring_main_forward(app);
}

void bring_main_forward(desktop::App& app) {
  auto window = app.windows.find(kMainLabel);
  if (!window) return;
  window->post_show();
  window->post_set_focus();
}

}  // namespace nimbrel::lib
