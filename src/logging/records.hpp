#pragma once
// The tracker's records document (`TrackerRecords`): one generic JSON value that is checked as a
// whole and never mapped onto typed records. The checks answer yes or no and repair nothing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/secure_memory.hpp"

namespace nimbrel::logging {

// True when `value` is an acceptable records document declaring `version` (2 or 3) at `now_ms`
// (epoch milliseconds, a fresh wall-clock reading). It modifies nothing.
bool validate_tracker_records(const common::SecretJson& value, std::uint64_t now_ms, int version);

// A hyphenated UUID string of 36 bytes (either letter case): the nil or max UUID, or an RFC 4122
// variant UUID of version 1 to 8.
bool valid_record_id(const common::SecretJson& value);

// A string of at most 100 bytes that is exactly an IANA zone or link name.
bool valid_zone_name(const common::SecretJson& value);

// A date written exactly as "YYYY-MM-DD", real, from 1970-01-01 to 2099-12-31.
std::optional<std::chrono::year_month_day> parse_log_date(std::string_view text);

// The calendar date that `zone` shows at the instant (milliseconds dropped); none when the zone
// is unknown.
std::optional<std::chrono::year_month_day> local_date_at(std::uint64_t epoch_ms, std::string_view zone);

}  // namespace nimbrel::logging
