#pragma once
// The reminder list the page hands over, as the backend keeps it between heartbeat ticks.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace nimbrel::reminders {

enum class ReminderKind { eating_start, eating_ending, fasting_start };

struct Reminder {
  std::string id;
  std::uint64_t at_ms = 0;
  bool audible = false;
  ReminderKind kind = ReminderKind::eating_start;
};

struct ReminderSchedule {
  std::vector<Reminder> items;  // sorted by at_ms; equal instants keep the page's order
  std::string zone;             // the zone the list was planned in; empty before the first list
  std::unordered_set<std::string> fired;
  std::uint64_t last_tick_ms = 0;  // 0: no previous tick

  // Drops the pending list so the next tick starts afresh; the zone and the fired ids stay.
  void drop_pending() {
    items.clear();
    last_tick_ms = 0;
  }
};

}  // namespace nimbrel::reminders
