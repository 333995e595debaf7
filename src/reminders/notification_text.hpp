#pragma once
// The title and body that announce each kind of reminder.
#include <string_view>

#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

struct NotificationText {
  std::string_view title;
  std::string_view body;
};

NotificationText notification_text(ReminderKind kind);

}  // namespace nimbrel::reminders
