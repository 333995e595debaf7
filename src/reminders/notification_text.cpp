#include "reminders/notification_text.hpp"

#include <cstdlib>

namespace nimbrel::reminders {

NotificationText notification_text(ReminderKind kind) {
  switch (kind) {
    case ReminderKind::eating_start:
      return {"Eating window is open", "Your scheduled eating window has started."};
    case ReminderKind::eating_ending:
      return {"Eating window ends in 1 hour", "Your scheduled eating window closes in one hour."};
    case ReminderKind::fasting_start:
      return {"Eating window has ended", "Your scheduled fasting window has started."};
  }
  std::abort();  // no other kind exists
}

}  // namespace nimbrel::reminders
