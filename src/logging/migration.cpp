#include "logging/records.hpp"
#include "logging/record_values.hpp"
#include "logging/retention.hpp"

namespace nimbrel::logging {

std::optional<SecretJson> migrate_records(SecretJson value, std::uint64_t now_ms) {
  // Version 2 had no daily logs; a valid one gains an empty list and nothing else changes.
  const auto declared = read_integer(member(value, "schemaVersion"));
  if (declared && *declared == 2 && validate_tracker_records(value, now_ms, 2)) {
    value["schemaVersion"] = std::uint64_t{3};
    value["dailyLogs"] = SecretJson::array();
  }
  if (!validate_tracker_records(value, now_ms, 3)) return std::nullopt;
  return value;
}

}  // namespace nimbrel::logging
