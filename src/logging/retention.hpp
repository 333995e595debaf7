#pragma once
// What the vault and the tracker service do around validation: bring older documents to version
// 3, drop records past the 90-day keeping rule, and count what a restore would bring.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/secure_memory.hpp"

namespace nimbrel::logging {

// A valid version-2 document comes out as version 3 (with empty `dailyLogs`); a valid version-3
// document comes out unchanged; anything else is none.
std::optional<common::SecretJson> migrate_records(common::SecretJson value, std::uint64_t now_ms);

// Removes, in place and keeping order, daily logs 90 or more calendar days before their zone's
// today, sessions that ended 90 days (7,776,000,000 ms) or more before now, and the entries that
// go with them. `records` must have passed validation as version 3 at the same now.
void apply_retention(common::SecretJson& records, std::uint64_t now_ms);

// Items in the four lists of a validated version-3 document.
std::size_t record_count(const common::SecretJson& records);

// Whether a daily or fasting session of a validated version-3 document is still recording.
bool has_recording_session(const common::SecretJson& records);

}  // namespace nimbrel::logging
