/*
 * Lets tests compare whole reminders and schedules field by field, build a reminder with
 * eating_start and not audible as defaults, and list ids in order.
 */
#pragma once
// Small builders and comparisons for reminder lists in tests.
#include <string>
#include <vector>

#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

inline bool operator==(const Reminder& a, const Reminder& b) {
  return a.id == b.id && a.at_ms == b.at_ms && a.audible == b.audible && a.kind == b.kind;
}

inline bool operator==(const ReminderSchedule& a, const ReminderSchedule& b) {
  // fired is compared as a set, so its order never matters.
  return a.items == b.items && a.zone == b.zone && a.fired == b.fired && a.last_tick_ms == b.last_tick_ms;
}

inline Reminder reminder(std::string id, std::uint64_t at_ms, ReminderKind kind = ReminderKind::eating_start,
                         bool audible = false) {
  return Reminder{.id = std::move(id), .at_ms = at_ms, .audible = audible, .kind = kind};
}

inline std::vector<std::string> ids_of(const std::vector<Reminder>& items) {
  std::vector<std::string> ids;
  for (const Reminder& item : items) ids.push_back(item.id);
  return ids;
}

}  // namespace nimbrel::reminders
