#include "desktop/gtk/notifications.hpp"

#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <set>

namespace nimbrel::desktop::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 2000;
// The action a server invokes when the notification itself is clicked.
constexpr const char* kDefaultAction = "default";

// The core names sounds as the application's own system sounds; the notification service wants a
// freedesktop sound-theme name.
std::string sound_theme_name(const std::string& sound) {
  if (sound == "Ping") return "message-new-instant";
  return sound;
}

std::string error_text(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

using Done = std::function<void(bool reachable)>;

}  // namespace

// The server ids of our notifications still open, so that actions on other applications'
// notifications are not taken for ours. Shared with the signal subscription, which may deliver
// after the notifier is gone.
struct DbusNotifier::Actions {
  std::mutex lock;
  std::set<guint32> open;
  std::function<void()> on_activate;

  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                        GVariant* parameters, gpointer data) {
    auto& self = **static_cast<std::shared_ptr<Actions>*>(data);
    guint32 id = 0;
    const char* action = nullptr;
    bool activate = false;
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      g_variant_get(parameters, "(u&s)", &id, &action);
      std::lock_guard guard(self.lock);
      activate = g_strcmp0(action, kDefaultAction) == 0 && self.open.contains(id);
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      g_variant_get(parameters, "(uu)", &id, nullptr);
      std::lock_guard guard(self.lock);
      self.open.erase(id);
    }
    if (activate && self.on_activate) self.on_activate();
  }
};

DbusNotifier::DbusNotifier(NotifierOptions options)
    : options_(std::move(options)), actions_(std::make_shared<Actions>()) {
  actions_->on_activate = options_.on_activate;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ == nullptr) return;  // notify() reports the missing bus
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, Actions::on_signal,
      new std::shared_ptr<Actions>(actions_), [](gpointer data) { delete static_cast<std::shared_ptr<Actions>*>(data); });
}

DbusNotifier::~DbusNotifier() {
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_clear_object(&bus_);
}

Status DbusNotifier::notify(const Notification& notification) {
  // D-Bus strings must be UTF-8; GVariant refuses anything else.
  for (const std::string* text : std::initializer_list<const std::string*>{
           &options_.app_name, &options_.desktop_entry, &options_.icon, &options_.default_action,
           &notification.title, &notification.body}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      return common::fail("notification text is not UTF-8");
    }
  }
  if (notification.sound &&
      !g_utf8_validate(notification.sound->data(), static_cast<gssize>(notification.sound->size()), nullptr)) {
    return common::fail("notification sound name is not UTF-8");
  }
  if (bus_ == nullptr) return common::fail("no session bus");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(options_.desktop_entry.c_str()));
  if (notification.sound) {
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(sound_theme_name(*notification.sound).c_str()));
  }
  const char* actions[] = {kDefaultAction, options_.default_action.c_str(), nullptr};
  // The server takes a theme name as it is and a file as a URI.
  g_autofree char* icon = !options_.icon.starts_with('/') ? g_strdup(options_.icon.c_str())
                                                          : g_filename_to_uri(options_.icon.c_str(), nullptr, nullptr);
  // replaces_id stays 0: server ids are global, so passing our own id could replace another
  // application's notification.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus_, kService, kPath, kService, "Notify",
      g_variant_new("(susss^asa{sv}i)", options_.app_name.c_str(), 0u, icon != nullptr ? icon : "",
                    notification.title.c_str(), notification.body.c_str(), actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) return common::fail("notification not shown: " + error_text(error));
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  std::lock_guard guard(actions_->lock);
  actions_->open.insert(id);
  return {};
}

void probe_notification_service(Done done) {
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
        if (bus == nullptr) {
          (*callback)(false);
          return;
        }
        g_dbus_connection_call(
            bus, kService, kPath, kService, "GetServerInformation", nullptr, G_VARIANT_TYPE("(ssss)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              std::unique_ptr<Done> callback(static_cast<Done*>(data));
              g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
              (*callback)(reply != nullptr);
            },
            callback.release());
      },
      new Done(std::move(done)));
}

}  // namespace nimbrel::desktop::gtk
