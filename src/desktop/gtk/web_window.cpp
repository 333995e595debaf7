/*
 * Builds one top-level GTK window around a WebKit view and forwards the window's and the view's
 * signals to the WindowCallbacks given at creation. create() wires a content manager carrying the
 * bridge script, the view, a stack that can swap the page for a crash message, and the window,
 * then gives every handler in Signals a raw pointer to the WebWindow while the window's object
 * data holds a shared_ptr to it. The destroy handler clears alive_ and the widget pointers, so the
 * main-loop methods that check those pointers do nothing afterwards. Queries and posts from other
 * threads go through call_on_main and post_to_main and check alive() again once they run there.
 */
#include "desktop/gtk/web_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/gtk/bridge_shim.hpp"
#include "desktop/gtk/context_menu.hpp"
#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// delete_event reads prevented after the callback returns; true makes GTK keep the window instead
// of destroying it.
class GtkCloseRequest final : public CloseRequest {
 public:
  void prevent() override { prevented = true; }
  bool prevented = false;
};

// A destroyed window cannot be kept; the handler's prevent() has nothing to stop.
class SettledCloseRequest final : public CloseRequest {
 public:
  void prevent() override {}
};

// A crashed web process reloads the page at once, but not again within this time: a page that
// keeps crashing gets a message with a reload button instead.
constexpr gint64 kReloadIntervalUs = 10 * G_USEC_PER_SEC;
// Stack child names; web_process_terminated and reload_clicked switch between children by these
// names, so they must match the gtk_stack_add_named calls in create().
constexpr const char* kPageChild = "page";
constexpr const char* kCrashedChild = "crashed";

// Wraps a square RGBA buffer in a pixbuf, or returns nullptr when the size is not positive or the
// buffer length is not size*size*4; a 32-pixel icon needs exactly 4096 bytes and gets a row stride
// of 128.
GdkPixbuf* icon_pixbuf(const Icon& icon) {
  const auto size = static_cast<std::size_t>(icon.size);
  if (icon.size <= 0 || icon.rgba.size() != size * size * 4) return nullptr;
  // g_bytes_new copies the pixels, and the pixbuf takes its own reference to the bytes, so the
  // autoptr drops only this function's reference.
  g_autoptr(GBytes) bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.size, icon.size, icon.size * 4);
}

}  // namespace

// GTK signal handlers; their user data is the WebWindow, which the GtkWindow keeps alive. The
// window's own handlers end with it; the view and its content manager can outlive it inside
// WebKit, so theirs are disconnected when it is destroyed.
struct WebWindow::Signals {
  // With no window_event callback nothing calls prevent(), and the close goes ahead.
  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    GtkCloseRequest request;
    if (self.callbacks_.window_event) self.callbacks_.window_event(self, WindowEvent::close_requested, request);
    return request.prevented ? TRUE : FALSE;
  }

  static void destroy(GtkWidget*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // exchange returns the old value, so the teardown below runs only for the first destroy that
    // finds the window alive.
    if (!self.alive_.exchange(false)) return;
    SettledCloseRequest request;
    if (self.callbacks_.window_event) self.callbacks_.window_event(self, WindowEvent::destroyed, request);
    // This has to happen before view_ is cleared, since the content manager is reached through the
    // view; afterwards a script message or crash from a view that WebKit still holds can no longer
    // reach this object.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self.view_), &self);
    g_signal_handlers_disconnect_by_data(self.view_, &self);
    // With these null, uri(), load(), show(), set_fullscreen(), reload_clicked and
    // automation_close do nothing.
    self.window_ = nullptr;
    self.stack_ = nullptr;
    self.view_ = nullptr;
    if (self.callbacks_.gone) self.callbacks_.gone(self);
  }

  // Ctrl+Q quits as the tray's "Quit" does; Ctrl+W closes as the close button does. Seen here
  // before the page gets the key.
  static gboolean key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // The default mask drops lock modifiers, so Ctrl+Q still matches with Caps Lock on (the keyval
    // is then lowered from Q); Ctrl+Shift+Q does not, since Shift makes the mask differ from
    // Control alone.
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers != GDK_CONTROL_MASK) return FALSE;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_q) {
      if (self.callbacks_.quit_shortcut) self.callbacks_.quit_shortcut(self);
      return TRUE;
    }
    if (key == GDK_KEY_w) {
      // gtk_window_close emits delete-event just as the close button does, so window_event can
      // still prevent it; returning TRUE keeps the page from seeing the key.
      gtk_window_close(self.window_);
      return TRUE;
    }
    return FALSE;
  }

  static void web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    const std::int64_t now = self.monotonic_us_();
    // A zero last_reload_us_ means no reload yet. Example: a crash at t reloads and records t; a
    // second crash at t+3 s falls inside the 10 s interval and shows the crash message; a crash at
    // t+12 s would reload again.
    if (self.last_reload_us_ != 0 && now - self.last_reload_us_ < kReloadIntervalUs) {
      gtk_stack_set_visible_child_name(self.stack_, kCrashedChild);
      return;
    }
    self.last_reload_us_ = now;
    webkit_web_view_reload(view);
  }

  static void reload_clicked(GtkButton*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // The button can outlive the teardown of the view pointer.
    if (self.view_ == nullptr) return;
    // The button's reload is timed like an automatic one, so a crash within 10 s of the click
    // shows the message again instead of reloading.
    self.last_reload_us_ = self.monotonic_us_();
    gtk_stack_set_visible_child_name(self.stack_, kPageChild);
    webkit_web_view_reload(self.view_);
  }

  static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // fullscreen() returns this cached flag, which changes only when the window manager reports
    // the new state, so right after set_fullscreen() it may still hold the old value; returning
    // FALSE lets other handlers see the event too.
    self.fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // Requests to open a new window, such as target=_blank links, are dropped outright.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Every other decision type, responses included, keeps WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A null URI is checked as an empty string; with no allow_navigation callback every navigation
    // goes ahead.
    if (self.callbacks_.allow_navigation && !self.callbacks_.allow_navigation(uri != nullptr ? uri : "")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // Right-click: no navigation entries, and outside text fields no menu (context_menu.hpp).
  static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    // When trim_context_menu answers true, returning TRUE keeps WebKit from showing any menu;
    // otherwise the trimmed menu is shown.
    return trim_context_menu(menu, webkit_hit_test_result_context_is_editable(hit) != FALSE) ? TRUE : FALSE;
  }

  // window.open() never opens anything.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // STARTED comes before the new document commits and FINISHED after it, so the listener set is
  // cleared between the two page_load reports.
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        if (self.callbacks_.page_load) self.callbacks_.page_load(self, PageLoadEvent::started);
        break;
      case WEBKIT_LOAD_COMMITTED:
        // A new document: the previous page's listeners are gone with it.
        self.listened_.clear();
        break;
      case WEBKIT_LOAD_FINISHED:
        if (self.callbacks_.page_load) self.callbacks_.page_load(self, PageLoadEvent::finished);
        break;
      default:
        break;
    }
  }

  // Every message gets an answer: the callback takes the reply, or the page gets an error when the
  // window is no longer alive or no callback is set; returning TRUE tells WebKit the reply is
  // taken care of.
  static gboolean script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    if (self.alive() && self.callbacks_.script_message) {
      self.callbacks_.script_message(self, message, reply);
    } else {
      webkit_script_message_reply_return_error_message(reply, "window is closing");
    }
    return TRUE;
  }

  static void automation_close(WebKitWebView*, gpointer data) {
    auto& self = *static_cast<WebWindow*>(data);
    // gtk_widget_destroy skips delete-event, so an automation close cannot be prevented; it runs
    // the destroy handler, and the null check covers a window already gone.
    if (self.window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(self.window_));
  }
};

std::int64_t monotonic_clock_us() { return g_get_monotonic_time(); }

// Every handler receives self.get(), a raw pointer; it stays valid because the window's object
// data holds a shared_ptr until the window is finalized.
std::shared_ptr<WebWindow> WebWindow::create(const WebWindowOptions& options, WindowCallbacks callbacks) {
  auto self = std::make_shared<WebWindow>(options.config.label, std::move(callbacks));

  // The view takes its own reference through the construct property, so this local one is dropped
  // at the end of create().
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  // Only the top frame's bridge script reaches the handler (bridge_shim.hpp).
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                          kScriptWorld);
  g_autoptr(WebKitUserScript) shim = bridge_shim_script();
  webkit_user_content_manager_add_script(content, shim);
  // The detailed signal name limits the handler to messages posted to kMessageHandler.
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(Signals::script_message), self.get());

  // is-controlled-by-automation can only be set at construction, hence g_object_new with a
  // NULL-terminated property list.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.web_context, "settings",
                                            options.settings, "user-content-manager", content,
                                            "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  // The view follows the desktop's text scaling (GNOME's "Large Text", the font DPI GTK reports)
  // by itself, live; a zoom level set here would scale the page twice.
  g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::decide_policy), self.get());
  g_signal_connect(view, "create", G_CALLBACK(Signals::create), self.get());
  g_signal_connect(view, "context-menu", G_CALLBACK(Signals::context_menu), self.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(Signals::load_changed), self.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(Signals::web_process_terminated), self.get());
  // Without automation the view's close signal has no handler here, so a page's window.close()
  // closes nothing.
  if (options.automation) g_signal_connect(view, "close", G_CALLBACK(Signals::automation_close), self.get());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.config.width, options.config.height);
  // Zero-filled so only the minimum size, the one field GDK_HINT_MIN_SIZE selects, takes effect.
  GdkGeometry limits{};
  limits.min_width = options.config.min_width;
  limits.min_height = options.config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  g_autoptr(GdkPixbuf) icon = icon_pixbuf(options.icon);
  if (icon != nullptr) gtk_window_set_icon(GTK_WINDOW(window), icon);
  // The page, and in its place after repeated web process crashes, a native message.
  GtkWidget* stack = gtk_stack_new();
  // The page is added first, so the stack shows it until a repeated crash switches children.
  gtk_stack_add_named(GTK_STACK(stack), GTK_WIDGET(view), kPageChild);
  GtkWidget* crashed = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(crashed, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(crashed, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(crashed), gtk_label_new("The page stopped unexpectedly."));
  GtkWidget* reload = gtk_button_new_with_label("Reload");
  g_signal_connect(reload, "clicked", G_CALLBACK(Signals::reload_clicked), self.get());
  gtk_container_add(GTK_CONTAINER(crashed), reload);
  gtk_stack_add_named(GTK_STACK(stack), crashed, kCrashedChild);
  gtk_container_add(GTK_CONTAINER(window), stack);
  // The window keeps its WebWindow alive for as long as GTK can still call the handlers.
  g_object_set_data_full(G_OBJECT(window), "nimbrel-web-window", new std::shared_ptr<WebWindow>(self),
                         [](gpointer data) { delete static_cast<std::shared_ptr<WebWindow>*>(data); });
  // These window handlers end with the window object itself, which is why destroy disconnects only
  // the view's and the content manager's.
  g_signal_connect(window, "delete-event", G_CALLBACK(Signals::delete_event), self.get());
  g_signal_connect(window, "destroy", G_CALLBACK(Signals::destroy), self.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(Signals::window_state), self.get());
  g_signal_connect(window, "key-press-event", G_CALLBACK(Signals::key_press), self.get());

  // alive_ is set last: until then post() refuses and query() answers nullopt.
  self->monotonic_us_ = options.monotonic_us;
  self->window_ = GTK_WINDOW(window);
  self->stack_ = GTK_STACK(stack);
  self->view_ = view;
  self->alive_.store(true);
  return self;
}

// Empty both after the window is destroyed and before any page has loaded.
std::string WebWindow::uri() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  return uri != nullptr ? uri : "";
}

void WebWindow::load(const std::string& uri) {
  if (view_ != nullptr) webkit_web_view_load_uri(view_, uri.c_str());
}

void WebWindow::show() {
  if (window_ != nullptr) gtk_widget_show_all(GTK_WIDGET(window_));
}

void WebWindow::set_fullscreen(bool on) {
  if (window_ == nullptr) return;
  if (on) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
}

// The lambda holds shared_from_this(), so the object outlives the call even if the window is
// destroyed meanwhile; a destroyed window, or an empty answer from call_on_main, gives nullopt.
std::optional<bool> WebWindow::query(std::function<std::optional<bool>(WebWindow&)> question) {
  auto answer = call_on_main<std::optional<bool>>([self = shared_from_this(), question] {
    return self->alive() ? question(*self) : std::nullopt;
  });
  return answer ? *answer : std::nullopt;
}

// alive() is checked on both sides: the early check refuses at once, and the one on the main loop
// drops the action if the window was destroyed between posting and running.
bool WebWindow::post(std::function<void(WebWindow&)> action) {
  if (!alive()) return false;
  return post_to_main([self = shared_from_this(), action] {
    if (self->alive()) action(*self);
  });
}

std::optional<bool> WebWindow::is_visible() {
  return query([](WebWindow& self) -> std::optional<bool> { return gtk_widget_get_visible(GTK_WIDGET(self.window_)); });
}

std::optional<bool> WebWindow::is_focused() {
  return query([](WebWindow& self) -> std::optional<bool> { return gtk_window_is_active(self.window_) != FALSE; });
}

std::optional<bool> WebWindow::is_minimized() {
  return query([](WebWindow& self) -> std::optional<bool> {
    // The GdkWindow is null until the widget is realized, that is, before it is first shown.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(self.window_));
    if (surface == nullptr) return false;  // never shown, so not minimized either
    return (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

bool WebWindow::post_show() {
  return post([](WebWindow& self) { gtk_widget_show(GTK_WIDGET(self.window_)); });
}

bool WebWindow::post_hide() {
  return post([](WebWindow& self) { gtk_widget_hide(GTK_WIDGET(self.window_)); });
}

bool WebWindow::post_set_focus() {
  // gtk_window_present also shows a hidden window before raising and focusing it.
  return post([](WebWindow& self) { gtk_window_present(self.window_); });
}

}  // namespace nimbrel::desktop::gtk
