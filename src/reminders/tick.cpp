#include "reminders/tick.hpp"

#include <utility>

namespace nimbrel::reminders {

std::vector<Reminder> tick(ReminderSchedule& schedule, std::uint64_t now_ms, std::string_view zone) {
  if (zone != schedule.zone || now_ms < schedule.last_tick_ms) {
    // The list was planned for another zone or time line: wait for the page to send a new one.
    schedule.drop_pending();
    return {};
  }
  const std::uint64_t previous = std::exchange(schedule.last_tick_ms, now_ms);
  const bool regular = previous != 0 && now_ms - previous <= kMaxTickGapMs;

  std::vector<Reminder> announce;
  std::vector<Reminder> pending;
  for (Reminder& item : schedule.items) {
    if (item.at_ms > now_ms) {
      pending.push_back(std::move(item));
    } else if (regular && now_ms - item.at_ms <= kMaxLatenessMs && schedule.fired.insert(item.id).second) {
      announce.push_back(std::move(item));
    }
  }
  schedule.items = std::move(pending);
  return announce;
}

}  // namespace nimbrel::reminders
