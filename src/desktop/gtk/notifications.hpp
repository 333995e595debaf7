#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Called
// directly rather than through GNotification, which hides delivery errors.
#include <functional>
#include <string>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

class DbusNotifier final : public Notifier {
 public:
  explicit DbusNotifier(std::string app_name) : app_name_(std::move(app_name)) {}
  // Blocks until the service answers; an absent bus or service is an error result.
  Status notify(const Notification& notification) override;

 private:
  std::string app_name_;
};

// Asks, without blocking the main loop, whether a notification service answers on the session
// bus (running, or started on demand by the bus); `done` runs on the main loop.
void probe_notification_service(std::function<void(bool reachable)> done);

}  // namespace nimbrel::desktop::gtk
