#pragma once
// Valid clock documents and sessions to start test cases from; every integer is kept unsigned,
// as the JSON reader keeps it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/json_reader.hpp"

namespace nimbrel::testing {

inline common::Json parse(std::string_view text) { return common::read_json(text).value(); }

inline common::Json valid_schedule() {
  return parse(R"({"schemaVersion":1,"eatingStart":"10:00","eatingEnd":"18:00","timeZonePolicy":"follow-device",
                   "enabled":true})");
}

inline common::Json valid_preferences() {
  common::Json preferences = parse(R"({
    "schemaVersion": 1,
    "lastKnownTimeZone": "Europe/Berlin",
    "display": {"timeFormat": "24-hour", "theme": "system"},
    "sound": {"enabled": true, "volume": 0.5, "eatingStartTone": "soft-bell", "fastingStartTone": "gentle-fall",
              "quietHours": {"start": "22:00", "end": "07:00"}},
    "storage": {"rememberSettings": true, "historyEnabled": true}
  })");
  preferences["schedule"] = valid_schedule();
  return preferences;
}

// An ended session, or a recording one (no end key) when `ended_at` is 0.
inline common::Json session(std::string id, std::uint64_t started_at, std::uint64_t ended_at) {
  common::Json value = {{"schemaVersion", 1u},
                        {"id", std::move(id)},
                        {"startedAtMs", started_at},
                        {"timeZone", "Europe/Berlin"},
                        {"scheduleSnapshot", valid_schedule()},
                        {"status", ended_at == 0 ? "recording" : "ended"}};
  if (ended_at != 0) value["endedAtMs"] = ended_at;
  return value;
}

inline common::Json clock_document(common::Json sessions = common::Json::array()) {
  return {{"schemaVersion", 1u}, {"preferences", valid_preferences()}, {"sessions", std::move(sessions)}};
}

// A distinct UUID text for each number.
inline std::string uuid_for(unsigned number) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-000000000000", number);
  return text;
}

}  // namespace nimbrel::testing
