#pragma once
// Valid tracker records and items to start test cases from. Integers stay unsigned, as the JSON
// reader keeps them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"

namespace nimbrel::testing {

using common::SecretJson;

// 12:00 UTC on 1 May 2024.
inline constexpr std::uint64_t kMay1Noon = 1'714'564'800'000;
inline constexpr std::uint64_t kDayMs = 86'400'000;

inline SecretJson parse_secret(std::string_view text) { return common::read_secret_json(text).value(); }

// A distinct version-4 record id per number.
inline std::string record_id(unsigned number) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
  return text;
}

inline SecretJson empty_records() {
  return parse_secret(R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":[]})");
}

inline SecretJson empty_version2_records() {
  return parse_secret(R"({"schemaVersion":2,"dailySessions":[],"fastingSessions":[],"entries":[]})");
}

// A fasting session, ended at `ended_at`, or recording when `ended_at` is 0.
inline SecretJson fasting_session(const std::string& id, std::uint64_t started_at, std::uint64_t ended_at) {
  SecretJson value = {{"schemaVersion", 1u},
                      {"id", id},
                      {"startedAtMs", started_at},
                      {"timeZone", "Europe/Berlin"},
                      {"status", ended_at == 0 ? "recording" : "ended"}};
  if (ended_at != 0) value["endedAtMs"] = ended_at;
  return value;
}

// The same as a daily session, with the schedule it was recorded under.
inline SecretJson daily_session(const std::string& id, std::uint64_t started_at, std::uint64_t ended_at) {
  SecretJson value = fasting_session(id, started_at, ended_at);
  value["scheduleSnapshot"] = parse_secret(
      R"({"schemaVersion":1,"eatingStart":"10:00","eatingEnd":"18:00","timeZonePolicy":"follow-device","enabled":true})");
  return value;
}

// A weight entry; linked to the session `session_id` of the list `mode` selects unless it is empty.
inline SecretJson weight_entry(const std::string& id, std::uint64_t recorded_at, const std::string& mode = "daily-window",
                               const std::string& session_id = "") {
  SecretJson value = {{"schemaVersion", 2u}, {"id", id},       {"mode", mode},  {"session", nullptr},
                      {"recordedAtMs", recorded_at},           {"timeZone", "UTC"},
                      {"kind", "weight"},  {"value", 70.5},    {"unit", "kg"}};
  if (!session_id.empty()) value["session"] = SecretJson{{"kind", mode}, {"id", session_id}};
  return value;
}

inline SecretJson note_entry(const std::string& id, std::uint64_t recorded_at, std::string_view text) {
  SecretJson value = weight_entry(id, recorded_at);
  value.erase("value");
  value.erase("unit");
  value["kind"] = "note";
  value["text"] = std::string(text);
  return value;
}

inline SecretJson daily_log(const std::string& id, const std::string& date, const std::string& zone = "UTC") {
  return {{"id", id}, {"date", date}, {"timeZone", zone}, {"weight", nullptr}, {"followedPlan", true}};
}

}  // namespace nimbrel::testing
