#pragma once
// How window "main" and the application react to events from outside the page.
#include <string>
#include <string_view>
#include <vector>

#include "desktop/framework.hpp"

namespace nimbrel::lib {

// Close requests hide the window when the background option is on, else end the application;
// nothing closes while an update installs.
void on_window_event(desktop::App& app, std::string_view window_label, desktop::WindowEvent event,
                     desktop::CloseRequest& close);

// A load starting in window "main" drops a pending update unless one is installing.
void on_page_load(desktop::App& app, std::string_view webview_label, desktop::PageLoadEvent event);

// Tray items "show" and "quit"; other ids are ignored.
void on_tray_menu_event(desktop::App& app, std::string_view item_id);

// A click on a notification brings window "main" forward, as the tray's "Open clock" does.
void on_notification_activated(desktop::App& app);

// A second launch brings window "main" forward; its arguments are not used.
void on_second_instance(desktop::App& app, const std::vector<std::string>& args, const std::string& cwd);

// Posts show, then set-focus, to window "main" if it exists; failures are ignored.
void bring_main_forward(desktop::App& app);

}  // namespace nimbrel::lib
