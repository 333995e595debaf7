#include "session_events/bus_connection.hpp"

namespace nimbrel::session_events {
namespace {

constexpr int kCallTimeoutMs = 5000;

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) {
  (*static_cast<BusConnection::Handler*>(data))(parameters);
}

}  // namespace

std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

common::Result<std::unique_ptr<BusConnection>> BusConnection::open(GBusType type) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
  if (address == nullptr) return common::fail(take_error(error));
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (connection == nullptr) return common::fail(take_error(error));
  return std::unique_ptr<BusConnection>(new BusConnection(connection));
}

BusConnection::~BusConnection() {
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
  g_dbus_connection_close(connection_, nullptr, nullptr, nullptr);
  g_object_unref(connection_);
}

void BusConnection::subscribe(const SignalRule& rule, Handler handler) {
  // The handler lives until GLib lets go of the subscription, which may be after this object.
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(
      connection_, rule.sender, rule.interface, rule.member, rule.path, rule.arg0, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, new Handler(std::move(handler)), [](gpointer data) { delete static_cast<Handler*>(data); }));
}

void BusConnection::settle() {
  // The bus handles one connection's messages in order: when this call is answered, the match
  // rules sent before it are in place. A failed call means the bus is gone, and with it any signal.
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

}  // namespace nimbrel::session_events
