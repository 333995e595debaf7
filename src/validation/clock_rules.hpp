#pragma once
// Value rules shared by the clock document, the settings backup and the tracker's daily sessions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "validation/clock_types.hpp"

namespace nimbrel::validation {

// Every stored instant lies before 2100-01-01T00:00:00Z.
inline constexpr std::uint64_t kInstantLimitMs = 4'102'444'800'000;
// Longest zone name inside documents.
inline constexpr std::size_t kMaxZoneNameBytes = 100;

// Exactly "HH:MM": hours 00-23, minutes 00-59, leading zeros required.
bool is_clock_time(std::string_view text);

// At most 100 bytes and an IANA zone or link name, letter case included.
bool is_document_zone(std::string_view name);

// Version 1, policy "follow-device", two clock times that differ. `enabled` is free.
bool schedule_rules_hold(const Schedule& schedule);

}  // namespace nimbrel::validation
