#pragma once
// A top-level GtkWindow holding one WebKitWebView, seen by the core as a Window port. GTK objects
// are touched only on the main loop; the port's queries from other threads are posted there.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "common/shared_facts.hpp"
#include "desktop/context.hpp"
#include "desktop/framework.hpp"
#include "desktop/ports.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkStack GtkStack;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace nimbrel::desktop::gtk {

class WebWindow;

// Name of the script message handler the page posts its commands to; a literal, so it ends in NUL.
inline constexpr const char* kMessageHandler = common::facts::kMessageHandler.data();
inline constexpr const char* kScriptWorld = common::facts::kScriptWorld.data();

// What the window reports; all run on the main loop.
struct WindowCallbacks {
  std::function<void(WebWindow&, WindowEvent, CloseRequest&)> window_event;
  std::function<void(WebWindow&, PageLoadEvent)> page_load;
  std::function<bool(std::string_view url)> allow_navigation;
  // The handler keeps its own reference to the reply when it answers later.
  std::function<void(WebWindow&, JSCValue* message, WebKitScriptMessageReply* reply)> script_message;
  // After the destroyed window event.
  std::function<void(WebWindow&)> gone;
  // Ctrl+Q; Ctrl+W is the window's own close request.
  std::function<void(WebWindow&)> quit_shortcut;
};

// GLib's monotonic clock, in microseconds.
std::int64_t monotonic_clock_us();

struct WebWindowOptions {
  WindowConfig config;
  Icon icon;
  WebKitWebContext* web_context = nullptr;
  WebKitSettings* settings = nullptr;
  // A view for a WebDriver session: marked as controlled by automation, and destroyed with its
  // window when the session closes it.
  bool automation = false;
  // The clock, in microseconds, that spaces the reloads after web process crashes.
  std::int64_t (*monotonic_us)() = monotonic_clock_us;
};

class WebWindow final : public Window, public std::enable_shared_from_this<WebWindow> {
 public:
  // Creates the window (not shown yet) on the main loop.
  static std::shared_ptr<WebWindow> create(const WebWindowOptions& options, WindowCallbacks callbacks);

  std::string label() const override { return label_; }
  std::optional<bool> is_visible() override;
  std::optional<bool> is_focused() override;
  std::optional<bool> is_minimized() override;
  bool post_show() override;
  bool post_hide() override;
  bool post_set_focus() override;

  // Main loop only.
  bool alive() const { return alive_.load(); }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  std::string uri() const;
  void load(const std::string& uri);
  void show();
  bool fullscreen() const { return fullscreen_; }
  void set_fullscreen(bool on);
  // The events the current page listens to; cleared when a new page commits.
  std::set<std::string, std::less<>>& listened_events() { return listened_; }

  WebWindow(std::string label, WindowCallbacks callbacks) : label_(std::move(label)), callbacks_(std::move(callbacks)) {}

 private:
  struct Signals;
  std::optional<bool> query(std::function<std::optional<bool>(WebWindow&)> question);
  bool post(std::function<void(WebWindow&)> action);

  const std::string label_;
  WindowCallbacks callbacks_;
  std::atomic<bool> alive_{false};
  GtkWindow* window_ = nullptr;
  GtkStack* stack_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::int64_t (*monotonic_us_)() = monotonic_clock_us;
  std::int64_t last_reload_us_ = 0;  // time of the last reload after a web process crash
  bool fullscreen_ = false;
  std::set<std::string, std::less<>> listened_;
};

}  // namespace nimbrel::desktop::gtk
