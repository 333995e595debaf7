#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Called
// directly rather than through GNotification, which hides delivery errors.
#include <functional>
#include <memory>
#include <string>

#include "desktop/ports.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace nimbrel::desktop::gtk {

// Each notification carries the application's icon and desktop entry, and a default action; the
// service reports a click on it as ActionInvoked, which runs `on_activate` on the main loop.
struct NotifierOptions {
  std::string app_name;
  std::string desktop_entry;   // the .desktop file's name without its extension
  std::string icon;            // a theme icon name, the absolute path of a PNG, or empty for none
  std::string default_action;  // the default action's label
  std::function<void()> on_activate;
};

class DbusNotifier final : public Notifier {
 public:
  // Subscribes to the service's action signal; call on the main loop.
  explicit DbusNotifier(NotifierOptions options);
  ~DbusNotifier() override;
  DbusNotifier(const DbusNotifier&) = delete;
  DbusNotifier& operator=(const DbusNotifier&) = delete;
  // Blocks until the service answers; an absent bus or service is an error result.
  Status notify(const Notification& notification) override;

 private:
  struct Actions;
  NotifierOptions options_;
  std::shared_ptr<Actions> actions_;
  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
};

// Asks, without blocking the main loop, whether a notification service answers on the session
// bus (running, or started on demand by the bus); `done` runs on the main loop.
void probe_notification_service(std::function<void(bool reachable)> done);

}  // namespace nimbrel::desktop::gtk
