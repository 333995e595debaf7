#pragma once
// One heartbeat tick over the schedule, without the clock, the system or the screen, so every
// firing rule is decided here from its inputs alone.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/shared_facts.hpp"
#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

// A tick is regular when the previous one is at most this far back.
inline constexpr std::uint64_t kMaxTickGapMs = 5000;
// A due reminder is announced at most this late.
inline constexpr std::uint64_t kMaxLatenessMs = common::facts::kMaxReminderLatenessMs;

// Advances the schedule to now as seen in the system zone `zone` and answers the reminders to
// announce, in schedule order. A zone other than the list's, or a clock that went back, drops
// the list. Every due item leaves the list; it is announced only on a regular tick, at most
// kMaxLatenessMs late, and once per id.
std::vector<Reminder> tick(ReminderSchedule& schedule, std::uint64_t now_ms, std::string_view zone);

}  // namespace nimbrel::reminders
