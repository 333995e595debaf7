#pragma once
// The desktop layer on GTK 3 and WebKitGTK: builds window "main" from the context, serves the
// embedded page, bridges commands and events, and provides the platform ports.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/managed_state.hpp"
#include "common/task_pool.hpp"
#include "desktop/framework.hpp"
#include "desktop/xdg/autostart.hpp"
#include "desktop/gtk/bridge.hpp"
#include "desktop/gtk/file_dialogs.hpp"
#include "desktop/gtk/lifecycle.hpp"
#include "desktop/gtk/page_events.hpp"
#include "desktop/gtk/single_instance.hpp"
#include "desktop/xdg/system.hpp"
#include "desktop/gtk/tray.hpp"
#include "desktop/gtk/window_registry.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitAutomationSession WebKitAutomationSession;

namespace nimbrel::desktop::gtk {

// Command-line switch that lets a WebDriver session take over window "main"; without it the
// application refuses automation.
inline constexpr std::string_view kAutomationFlag = "--automation";
// Automation only: `--automation-dialog-file=PATH` makes every native open and save dialog answer
// PATH without showing anything, since WebDriver cannot drive native dialogs. Start-up is refused
// when it comes without --automation or with an empty PATH.
inline constexpr std::string_view kAutomationDialogFilePrefix = "--automation-dialog-file=";

// Whether the argument is one of the switches above.
inline bool is_framework_option(std::string_view arg) {
  return arg == kAutomationFlag || arg.starts_with(kAutomationDialogFilePrefix);
}

class GtkFramework final : public Framework {
 public:
  // Initialises GTK with the process arguments (GTK removes its own options from them).
  GtkFramework(int& argc, char**& argv);
  ~GtkFramework() override;

  common::Status build(Context context) override;
  int run_event_loop() override;

 private:
  common::Status claim_single_instance(const SingleInstancePlugin& plugin);
  // The application icon for the notification server: its theme name when the theme has it,
  // else the icon written as a PNG; empty when neither can be.
  std::string notification_icon() const;
  void create_web_context();
  void create_main_window();
  void start_automation();
  bool allow_navigation(std::string_view url) const;

  bool display_ok_ = false;
  bool automation_ = false;
  std::optional<std::string> dialog_file_;
  std::vector<std::string> args_;

  Context context_;
  common::ManagedStates states_;
  common::TaskPool tasks_;
  WindowRegistry windows_;
  PageEvents events_;
  GtkLifecycle lifecycle_;
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<Opener> opener_;
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<xdg::XdgSystem> system_;
  std::unique_ptr<AppIndicatorTray> tray_;
  NativeFileDialogs dialogs_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<InstanceGuard> instance_;
  // Owned references, released with the framework once the handlers that carry `this` are
  // disconnected from the context and from the current automation session.
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  WebKitAutomationSession* automation_session_ = nullptr;  // weak: the context owns it
};

}  // namespace nimbrel::desktop::gtk
