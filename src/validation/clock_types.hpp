#pragma once
// The clock document as the backend reads it to check it. The page builds the document; the
// backend stores and answers the JSON value it was given, never these records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::validation {

struct Schedule {
  std::uint8_t schema_version = 0;
  std::string eating_start;
  std::string eating_end;
  std::string time_zone_policy;
  bool enabled = false;
};

struct Display {
  std::string time_format;
  std::string theme;
};

struct Quiet {
  std::string start;
  std::string end;
};

struct Sound {
  bool enabled = false;
  double volume = 0.0;
  std::string eating_start_tone;
  std::string fasting_start_tone;
  std::optional<Quiet> quiet_hours;
};

struct Choices {
  bool remember_settings = false;
  bool history_enabled = false;
};

struct Preferences {
  std::uint8_t schema_version = 0;
  std::optional<Schedule> schedule;
  std::optional<std::string> last_known_time_zone;
  Display display;
  Sound sound;
  Choices storage;
};

struct Session {
  std::uint8_t schema_version = 0;
  std::string id;
  std::uint64_t started_at_ms = 0;
  std::string time_zone;
  Schedule schedule_snapshot;
  std::string status;
  std::optional<std::uint64_t> ended_at_ms;
};

struct Data {
  std::uint8_t schema_version = 0;
  Preferences preferences;
  std::vector<Session> sessions;
};

}  // namespace nimbrel::validation
