#include "reminders/notification_text.hpp"

#include <cstdlib>

#include "common/shared_facts.hpp"

namespace nimbrel::reminders {

// The page's own notices read the same.
NotificationText notification_text(ReminderKind kind) {
  using namespace common::facts;
  switch (kind) {
    case ReminderKind::eating_start:
      return {kEatingStartTitle, kEatingStartBody};
    case ReminderKind::eating_ending:
      return {kEatingEndingTitle, kEatingEndingBody};
    case ReminderKind::fasting_start:
      return {kFastingStartTitle, kFastingStartBody};
  }
  std::abort();  // no other kind exists
}

}  // namespace nimbrel::reminders
