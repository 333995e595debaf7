#include "session_events/bus_connection.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace nimbrel::session_events {
namespace {

constexpr int kCallTimeoutMs = 5000;

struct Subscription {
  BusConnection::Handler handler;
  std::shared_ptr<const BusConnection::Failure> failed;
};

// GLib's C frames must never be unwound; noexcept ends the process if `failed` itself throws.
void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant* parameters,
               gpointer data) noexcept {
  const auto& subscription = *static_cast<Subscription*>(data);
  try {
    subscription.handler(parameters);
    return;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "workspace observers: the %s handler failed: %s\n", member, error.what());
  } catch (...) {
    std::fprintf(stderr, "workspace observers: the %s handler failed with an unknown exception\n", member);
  }
  if (*subscription.failed) (*subscription.failed)();
}

}  // namespace

common::Result<std::unique_ptr<BusConnection>> BusConnection::open(GBusType type, Failure failed) {
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
  if (address == nullptr) return common::fail(std::string(error->message));
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) return common::fail(std::string(error->message));
  return std::unique_ptr<BusConnection>(new BusConnection(connection, std::move(failed)));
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
      on_signal, new Subscription{std::move(handler), failed_},
      [](gpointer data) { delete static_cast<Subscription*>(data); }));
}

void BusConnection::settle() {
  // The bus handles one connection's messages in order: when this call is answered, the match
  // rules sent before it are in place. A failed call means the bus is gone, and with it any signal.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

}  // namespace nimbrel::session_events
