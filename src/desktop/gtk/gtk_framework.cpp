#include "desktop/gtk/gtk_framework.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "common/private_files.hpp"
#include "desktop/gtk/asset_scheme.hpp"
#include "desktop/gtk/icon_file.hpp"
#include "desktop/gtk/notifications.hpp"
#include "desktop/gtk/opener.hpp"
#include "desktop/gtk/runtime_dir.hpp"
#include "desktop/gtk/unregistered.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// Short command tasks, and blocking work (dialogs, files, network, key derivation) apart.
constexpr std::size_t kTaskWorkers = 4;
constexpr std::size_t kBlockingWorkers = 8;

// How often the web process measures its own memory. Each measurement walks every page it maps
// (WebKit reads /proc/self/smaps), the costliest thing an idle clock does after its one-second
// work; WebKit's default is every 30 seconds. The page's memory stays flat, so a slower watch
// misses nothing.
constexpr double kMemoryPollSeconds = 300;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string current_dir() {
  std::error_code error;
  auto dir = std::filesystem::current_path(error);
  return error ? std::string() : dir.string();
}

}  // namespace

GtkFramework::GtkFramework(int& argc, char**& argv)
    : tasks_(kTaskWorkers, kBlockingWorkers),
      events_(windows_),
      lifecycle_([this] {
        if (instance_) instance_->release();
      }),
      dialogs_([this]() -> void* {
        auto window = windows_.find_web_window(context_.window.label);
        return window && window->alive() ? window->gtk_window() : nullptr;
      }) {
  display_ok_ = gtk_init_check(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    args_.emplace_back(argv[i]);
    if (args_.back() == kAutomationFlag) automation_ = true;
    // Automation-only dialog answer (see kAutomationDialogFilePrefix); build() refuses it alone.
    if (args_.back().starts_with(kAutomationDialogFilePrefix)) {
      dialog_file_ = args_.back().substr(kAutomationDialogFilePrefix.size());
    }
  }
}

GtkFramework::~GtkFramework() {
  if (automation_session_ != nullptr) g_signal_handlers_disconnect_by_data(automation_session_, this);
  if (web_context_ != nullptr) g_signal_handlers_disconnect_by_data(web_context_, this);
  g_clear_weak_pointer(&automation_session_);
  g_clear_object(&settings_);
  g_clear_object(&web_context_);
}

common::Status GtkFramework::build(Context context) {
  if (app_) return common::fail("the application is already built");
  if (dialog_file_ && !automation_) return common::fail("--automation-dialog-file needs --automation");
  if (dialog_file_ && dialog_file_->empty()) return common::fail("--automation-dialog-file needs a path");
  if (dialog_file_) dialogs_.answer_automatically(*dialog_file_);
  context_ = std::move(context);
  const std::string& id = context_.identity.identifier;

  // The single-instance check comes before anything else, so a second launch ends before it
  // opens a display or a database.
  for (const auto& plugin : registered().plugins) {
    if (const auto* single = std::get_if<SingleInstancePlugin>(&plugin)) {
      if (auto claimed = claim_single_instance(*single); !claimed) return claimed;
    }
  }
  if (!display_ok_) return common::fail("cannot open the display");
  system_ = std::make_unique<xdg::XdgSystem>(id);
  // The program name becomes the window class, which desktops match to the .desktop entry.
  g_set_prgname(id.c_str());
  g_set_application_name(context_.identity.product_name.c_str());

  // The page starts loading now, so that the web process starts while the rest is built. It
  // reaches this side (assets, commands, load events) only through the main loop, which runs
  // once build() has returned: second launches and the page both find every state built.
  create_web_context();
  create_main_window();
  auto main = windows_.find_web_window(context_.window.label);
  if (main) main->load(context_.origins.scheme + "://localhost" + context_.window.page);

  // The other plug-ins in their registered order.
  bool notifications = false;
  for (const auto& plugin : registered().plugins) {
    std::visit(Overloaded{
                   [&](const SingleInstancePlugin&) {},
                   [&](const NavigationPlugin&) {},
                   [&](const NotificationPlugin& p) {
                     notifier_ = std::make_unique<DbusNotifier>(NotifierOptions{
                         .app_name = context_.identity.product_name,
                         .desktop_entry = id,
                         .icon = notification_icon(),
                         .default_action = p.default_action,
                         .on_activate = [this, on_activate = p.on_activate] {
                           if (app_ && on_activate) on_activate(*app_);
                         },
                     });
                     notifications = true;
                   },
                   [&](const OpenerPlugin&) { opener_ = std::make_unique<GioOpener>(); },
                   [&](const AutostartPlugin&) {
                     autostart_ = std::make_unique<xdg::FreedesktopAutostart>(id, context_.identity.product_name,
                                                                         context_.identity.description);
                   },
                   [&](const UpdaterPlugin&) {},
               },
               plugin);
  }
  if (!notifier_) notifier_ = std::make_unique<UnregisteredNotifier>();
  if (!opener_) opener_ = std::make_unique<UnregisteredOpener>();
  if (!autostart_) autostart_ = std::make_unique<UnregisteredAutostart>();
  tray_ = std::make_unique<AppIndicatorTray>(id);

  app_.reset(new App{context_, states_, tasks_, windows_, events_, lifecycle_, *notifier_, *opener_, *autostart_,
                     *system_, *tray_, dialogs_});
  bridge_ = std::make_unique<Bridge>(*app_, registered().invoke, notifications);

  if (registered().setup) {
    if (auto status = registered().setup(*app_); !status) return status;
  }
  if (instance_) {
    for (const auto& plugin : registered().plugins) {
      if (const auto* single = std::get_if<SingleInstancePlugin>(&plugin); single && single->on_second_instance) {
        instance_->listen([this, callback = single->on_second_instance](SecondLaunch launch) {
          callback(*app_, launch.args, launch.cwd);
        });
        break;
      }
    }
  }
  if (main) main->show();
  return {};
}

int GtkFramework::run_event_loop() {
  const int status = lifecycle_.run();
  if (registered().exit && app_) registered().exit(*app_);
  if (auto target = lifecycle_.restart_target()) {
    // The single-instance lock is close-on-exec and its socket is gone: the new program claims
    // them afresh, with the arguments this one was started with. When it cannot start, this one
    // ends normally and the next launch runs it.
    std::fflush(nullptr);
    std::vector<char*> argv{const_cast<char*>(target->c_str())};
    for (auto& arg : args_) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(target->c_str(), argv.data());
    std::perror("nimbrel: could not start the updated application");
    return 0;
  }
  return status;
}

common::Status GtkFramework::claim_single_instance(const SingleInstancePlugin&) {
  if (instance_) return {};
  auto dir = runtime_dir();
  if (!dir) return common::fail(dir.error());
  auto role = claim_instance(*dir, context_.identity.identifier, {.args = args_, .cwd = current_dir()});
  if (!role) return common::fail(role.error());
  if (const auto* forwarded = std::get_if<Forwarded>(&*role)) {
    // A launch handed on ends here; one the running instance never took ends with a failure
    // status, not an abort.
    if (!forwarded->delivered) {
      std::fprintf(stderr, "%s is already running but does not answer\n", context_.identity.product_name.c_str());
    }
    lifecycle_.exit_now(forwarded->delivered ? 0 : 1);
  }
  instance_ = std::move(std::get<std::unique_ptr<InstanceGuard>>(*role));
  return {};
}

std::string GtkFramework::notification_icon() const {
  // Installed, the icon theme holds the application's icon under its identifier; the server
  // then picks the size it needs. Run from the build folder, the theme has none.
  const std::string& id = context_.identity.identifier;
  if (display_ok_ && gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), id.c_str())) return id;
  auto dir = runtime_dir();
  if (!dir) return {};
  const auto path = *dir / (context_.identity.identifier + ".png");
  return write_icon_png(context_.default_icon.rgba, context_.default_icon.size, path) ? path.string() : std::string();
}

void GtkFramework::create_web_context() {
  // Explicit folders: WebKit would otherwise write under a folder named after the program.
  // They are owner-only like the rest of the application's data; where that cannot be made so,
  // the web view keeps nothing on disk.
  auto data = system_->app_data_dir();
  auto cache = xdg::user_cache_dir(context_.identity.identifier);
  const bool private_folders = data && cache && common::prepare_private_folder(*data) &&
                               common::prepare_private_folder(*data / "webview") &&
                               common::prepare_private_folder(*cache);
  g_autoptr(WebKitWebsiteDataManager) manager =
      private_folders ? webkit_website_data_manager_new("base-data-directory", (*data / "webview").c_str(),
                                                        "base-cache-directory", cache->c_str(), nullptr)
                      : webkit_website_data_manager_new_ephemeral();
  g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryPollSeconds);
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                 "memory-pressure-settings", pressure, nullptr));
  register_asset_scheme(web_context_, context_);
  if (automation_) start_automation();

  settings_ = webkit_settings_new();
  // Software rendering: the page is simple, and this saves the GPU process's memory.
  webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void GtkFramework::start_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(
      web_context_, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* self = static_cast<GtkFramework*>(data);
        g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->context_.identity.product_name.c_str());
        webkit_automation_session_set_application_info(session, info);
        // Watched without a reference, so that its handler can be disconnected when the framework
        // goes first.
        g_set_weak_pointer(&self->automation_session_, session);
        // The session drives window "main" itself; it never opens windows of its own.
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                           auto* self = static_cast<GtkFramework*>(data);
                           auto main = self->windows_.find_web_window(self->context_.window.label);
                           return main && main->alive() ? main->view() : static_cast<WebKitWebView*>(nullptr);
                         }),
                         self);
      }),
      this);
}

void GtkFramework::create_main_window() {
  WindowCallbacks callbacks{
      .window_event =
          [this](WebWindow& window, WindowEvent event, CloseRequest& request) {
            if (registered().window_event) registered().window_event(*app_, window.label(), event, request);
          },
      .page_load =
          [this](WebWindow& window, PageLoadEvent event) {
            if (registered().page_load) registered().page_load(*app_, window.label(), event);
          },
      .allow_navigation = [this](std::string_view url) { return allow_navigation(url); },
      .script_message = [this](WebWindow& window, JSCValue* message,
                               WebKitScriptMessageReply* reply) { bridge_->handle(window, message, reply); },
      .gone = [this](WebWindow& window) { windows_.remove(window); },
      .quit_shortcut =
          [this](WebWindow&) {
            if (registered().quit_shortcut) registered().quit_shortcut(*app_);
          },
  };
  windows_.add(WebWindow::create({.config = context_.window,
                                  .icon = context_.default_icon,
                                  .web_context = web_context_,
                                  .settings = settings_,
                                  .automation = automation_},
                                 std::move(callbacks)));
}

bool GtkFramework::allow_navigation(std::string_view url) const {
  for (const auto& plugin : registered().plugins) {
    if (const auto* filter = std::get_if<NavigationPlugin>(&plugin); filter && filter->allow_navigation) {
      if (!filter->allow_navigation(url)) return false;
    }
  }
  return true;
}

}  // namespace nimbrel::desktop::gtk
