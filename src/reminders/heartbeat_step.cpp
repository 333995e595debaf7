#include "reminders/heartbeat_step.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "desktop/front_window.hpp"
#include "desktop/system_zone.hpp"
#include "reminders/notification_text.hpp"
#include "reminders/tick.hpp"

namespace nimbrel::reminders {
namespace {

// The system sound played for an audible reminder.
constexpr const char* kSound = "Ping";

desktop::Notification notification_for(const Reminder& item, std::mt19937& ids) {
  std::uniform_int_distribution<std::int32_t> id(std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
  const NotificationText text = notification_text(item.kind);
  desktop::Notification notification{.title = std::string(text.title), .body = std::string(text.body), .id = id(ids)};
  if (item.audible) notification.sound = kSound;
  return notification;
}

}  // namespace

void heartbeat_step(desktop::App& app, common::PoisonMutex<ReminderSchedule>& schedule,
                    const NotificationsOn& notifications_on, std::mt19937& ids) {
  // An unreadable zone is the empty text, which no accepted list carries, so it drops the list.
  const std::string zone = desktop::read_system_zone(app.system).value_or(std::string());

  std::vector<Reminder> due;
  if (auto locked = schedule.lock()) due = tick(**locked, app.system.now_ms(), zone);
  // A broken schedule lock announces nothing from now on; the zone is still reported below.

  // No lock is held from here on: the window queries wait for the main loop.
  // The cheap question first: each window query waits for the main loop.
  if (!due.empty() && notifications_on()) {
    for (const Reminder& item : due) {
      // In front, the page's own scheduler chimes and shows its notice.
      if (desktop::main_window_in_front(app.windows)) continue;
      // A missing notification service is not the thread's concern: the reminder is consumed.
      (void)app.notifier.notify(notification_for(item, ids));
    }
  }
  app.events.emit_all("clock-heartbeat", common::Json(zone));
}

}  // namespace nimbrel::reminders
