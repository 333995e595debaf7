/*
 * Checks clock times, document zone names and a schedule's values, the rules the shape readers do
 * not cover.
 */
#include "validation/clock_rules.hpp"

#include "common/zones.hpp"

namespace nimbrel::validation {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_clock_time(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return false;
  if (!is_digit(text[0]) || !is_digit(text[1]) || !is_digit(text[3]) || !is_digit(text[4])) return false;
  // The digits are checked first, so each part is in 0..99. "07:30" gives 7 and 30, while "24:00"
  // fails the hours bound.
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  return hours <= 23 && minutes <= 59;
}

// The byte length is tested before the zone lookup.
bool is_document_zone(std::string_view name) { return name.size() <= kMaxZoneNameBytes && common::is_zone_name(name); }

bool schedule_rules_hold(const Schedule& schedule) {
  return schedule.schema_version == 1 && schedule.time_zone_policy == "follow-device" &&
         is_clock_time(schedule.eating_start) && is_clock_time(schedule.eating_end) &&
         schedule.eating_start != schedule.eating_end;
}

}  // namespace nimbrel::validation
