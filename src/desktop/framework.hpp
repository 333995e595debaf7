#pragma once
// The application builder: what start-up registers before the desktop layer creates window
// "main", calls the setup hook and runs the event loop.
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "desktop/app.hpp"
#include "desktop/context.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::desktop {

enum class WindowEvent { close_requested, destroyed, other };
enum class PageLoadEvent { started, finished };

// Lets a window-event handler keep the window open.
class CloseRequest {
 public:
  virtual ~CloseRequest() = default;
  virtual void prevent() = 0;
};

// Plug-ins, registered in order; each brings a facility into the App.
struct SingleInstancePlugin {
  std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)> on_second_instance;
};
struct NavigationPlugin {
  std::string name;
  std::function<bool(std::string_view url)> allow_navigation;
};
struct NotificationPlugin {
  // Runs on the main loop when a notification's default action (a click on it) is invoked.
  std::function<void(App&)> on_activate;
  std::string default_action;  // that action's label
};
struct OpenerPlugin {};
struct AutostartPlugin {};
struct UpdaterPlugin {};
using Plugin = std::variant<SingleInstancePlugin, NavigationPlugin, NotificationPlugin, OpenerPlugin, AutostartPlugin,
                            UpdaterPlugin>;

// Answers whether the call was handled; an unhandled call is refused by the desktop layer.
using InvokeHandler = std::function<bool(App&, Invoke&)>;
using SetupHook = std::function<common::Status(App&)>;
using PageLoadHandler = std::function<void(App&, std::string_view webview_label, PageLoadEvent)>;
using WindowEventHandler = std::function<void(App&, std::string_view window_label, WindowEvent, CloseRequest&)>;
// Called on the main thread once the event loop has returned, before the process ends: stops the
// application's own threads.
using ExitHook = std::function<void(App&)>;

// The quit shortcut (Ctrl+Q) pressed in a window.
using QuitShortcutHandler = std::function<void(App&)>;

// What start-up registers on the builder, in registration order.
struct Registrations {
  std::vector<Plugin> plugins;
  InvokeHandler invoke;
  SetupHook setup;
  PageLoadHandler page_load;
  WindowEventHandler window_event;
  ExitHook exit;
  QuitShortcutHandler quit_shortcut;
};

class Framework {
 public:
  virtual ~Framework() = default;
  // Built in place: moving a whole variant temporary makes GCC 12 report a false
  // -Wmaybe-uninitialized for every alternative.
  template <class P>
  void add_plugin(P plugin) {
    registered_.plugins.emplace_back(std::in_place_type<P>, std::move(plugin));
  }
  void set_invoke_handler(InvokeHandler handler) { registered_.invoke = std::move(handler); }
  void set_setup_hook(SetupHook hook) { registered_.setup = std::move(hook); }
  void set_page_load_handler(PageLoadHandler handler) { registered_.page_load = std::move(handler); }
  void set_window_event_handler(WindowEventHandler handler) { registered_.window_event = std::move(handler); }
  void set_exit_hook(ExitHook hook) { registered_.exit = std::move(hook); }
  void set_quit_shortcut_handler(QuitShortcutHandler handler) { registered_.quit_shortcut = std::move(handler); }

  // Creates window "main" from the context and runs the setup hook; the error carries a text.
  virtual common::Status build(Context context) = 0;
  // Runs the event loop on the calling (main) thread, then the exit hook, and answers the loop's
  // exit status.
  virtual int run_event_loop() = 0;

  const Registrations& registered() const { return registered_; }

 private:
  Registrations registered_;
};

}  // namespace nimbrel::desktop
