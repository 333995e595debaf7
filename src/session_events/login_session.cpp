/*
 * Asks logind over the system bus for the object path of this process's session. It asks by
 * process id first, and by XDG_SESSION_ID only when that call fails.
 */
#include "session_events/login_session.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nimbrel::session_events {
namespace {

constexpr int kCallTimeoutMs = 5000;

// Each call goes to the Manager object with a five-second timeout and expects a single object
// path. The caller owns the returned reply.
GVariant* ask_manager(GDBusConnection* bus, const char* method, GVariant* arguments, GError** error) {
  return g_dbus_connection_call_sync(bus, kLogind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     method, arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                     kCallTimeoutMs, nullptr, error);
}

}  // namespace

common::Result<std::string> find_login_session(GDBusConnection* system_bus) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      ask_manager(system_bus, "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())), &error);
  const char* session_id = std::getenv("XDG_SESSION_ID");
  // A D-Bus string must be UTF-8; GVariant refuses anything else.
  if (reply == nullptr && session_id != nullptr && *session_id != '\0' && g_utf8_validate(session_id, -1, nullptr)) {
    // A GError that is already set must be cleared before it is passed to another call.
    g_clear_error(&error);
    reply = ask_manager(system_bus, "GetSession", g_variant_new("(s)", session_id), &error);
  }
  // The error is whatever the last call that ran reported.
  if (reply == nullptr) return common::fail(std::string(error->message));
  const gchar* path = nullptr;
  // "&o" borrows the string from the reply. It is copied into a std::string before the reply is
  // freed at scope end.
  g_variant_get(reply, "(&o)", &path);
  return std::string(path);
}

}  // namespace nimbrel::session_events
