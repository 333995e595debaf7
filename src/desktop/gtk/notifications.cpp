#include "desktop/gtk/notifications.hpp"

#include <gio/gio.h>

#include <memory>

namespace nimbrel::desktop::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 2000;

// The core names sounds as the application's own system sounds; the notification service wants a
// freedesktop sound-theme name.
std::string sound_theme_name(const std::string& sound) {
  if (sound == "Ping") return "message-new-instant";
  return sound;
}

std::string error_text(const GError* error) { return error != nullptr ? error->message : "unknown error"; }

using Done = std::function<void(bool reachable)>;

}  // namespace

Status DbusNotifier::notify(const Notification& notification) {
  // D-Bus strings must be UTF-8; GVariant refuses anything else.
  for (const std::string* text : std::initializer_list<const std::string*>{&app_name_, &notification.title, &notification.body}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      return common::fail("notification text is not UTF-8");
    }
  }
  if (notification.sound &&
      !g_utf8_validate(notification.sound->data(), static_cast<gssize>(notification.sound->size()), nullptr)) {
    return common::fail("notification sound name is not UTF-8");
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return common::fail("no session bus: " + error_text(error));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (notification.sound) {
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(sound_theme_name(*notification.sound).c_str()));
  }
  // replaces_id stays 0: server ids are global, so passing our own id could replace another
  // application's notification.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", notification.title.c_str(),
                    notification.body.c_str(), nullptr, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) return common::fail("notification not shown: " + error_text(error));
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
