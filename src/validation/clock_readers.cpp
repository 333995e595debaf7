/*
 * Reads a JSON value into the clock record types by recursion. Each record reader has
 * common::read_record check the value against a fixed key list. It then reads the field values
 * into members by index, in key order, and stops at the first one that fails. The scalar and
 * nullable overloads come from json_fields.hpp. Its optional template calls back into the record
 * overloads here, which is why these readers must be visible to argument-dependent lookup. A key
 * list and its reader must change together, because a name's position is the index its member is
 * read from.
 */
#include "validation/clock_readers.hpp"

#include <array>
#include <string_view>

#include "validation/json_fields.hpp"

namespace nimbrel::validation {

constexpr std::array<std::string_view, 5> kScheduleFields{"schemaVersion", "eatingStart", "eatingEnd", "timeZonePolicy",
                                                          "enabled"};
constexpr std::array<std::string_view, 2> kDisplayFields{"timeFormat", "theme"};
constexpr std::array<std::string_view, 2> kQuietFields{"start", "end"};
constexpr std::array<std::string_view, 5> kSoundFields{"enabled", "volume", "eatingStartTone", "fastingStartTone",
                                                       "quietHours"};
constexpr std::array<std::string_view, 2> kChoicesFields{"rememberSettings", "historyEnabled"};
constexpr std::array<std::string_view, 6> kPreferencesFields{"schemaVersion", "schedule", "lastKnownTimeZone",
                                                             "display",       "sound",    "storage"};
// endedAtMs is last because optional_tail counts the keys that may be left out from the end of the
// list.
constexpr std::array<std::string_view, 7> kSessionFields{"schemaVersion",    "id",     "startedAtMs", "timeZone",
                                                         "scheduleSnapshot", "status", "endedAtMs"};
constexpr std::array<std::string_view, 3> kDataFields{"schemaVersion", "preferences", "sessions"};

// File-local readers; static rather than in an unnamed namespace so that the nullable reader of
// json_fields.hpp finds them by argument-dependent lookup.
static bool read_field(const Json* value, Schedule& out) {
  // A null pointer means the key was left out. Nullable fields never get here with one, because
  // the optional template handles null before it calls a record reader.
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Schedule", .fields = kScheduleFields});
  return f && read_field((*f)[0], out.schema_version) && read_field((*f)[1], out.eating_start) &&
         read_field((*f)[2], out.eating_end) && read_field((*f)[3], out.time_zone_policy) &&
         read_field((*f)[4], out.enabled);
}

static bool read_field(const Json* value, Display& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Display", .fields = kDisplayFields});
  return f && read_field((*f)[0], out.time_format) && read_field((*f)[1], out.theme);
}

static bool read_field(const Json* value, Quiet& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Quiet", .fields = kQuietFields});
  return f && read_field((*f)[0], out.start) && read_field((*f)[1], out.end);
}

static bool read_field(const Json* value, Sound& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Sound", .fields = kSoundFields});
  return f && read_field((*f)[0], out.enabled) && read_field((*f)[1], out.volume) &&
         read_field((*f)[2], out.eating_start_tone) && read_field((*f)[3], out.fasting_start_tone) &&
         read_field((*f)[4], out.quiet_hours);
}

static bool read_field(const Json* value, Choices& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Choices", .fields = kChoicesFields});
  return f && read_field((*f)[0], out.remember_settings) && read_field((*f)[1], out.history_enabled);
}

static bool read_field(const Json* value, Preferences& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Preferences", .fields = kPreferencesFields});
  return f && read_field((*f)[0], out.schema_version) && read_field((*f)[1], out.schedule) &&
         read_field((*f)[2], out.last_known_time_zone) && read_field((*f)[3], out.display) &&
         read_field((*f)[4], out.sound) && read_field((*f)[5], out.storage);
}

static bool read_field(const Json* value, Session& out) {
  if (value == nullptr) return false;
  // Only `endedAtMs` may be left out (a recording session has no end yet).
  const auto f = common::read_record(*value, {.name = "Session", .fields = kSessionFields, .optional_tail = 1});
  // ended_at_ms is optional, so (*f)[6] reads as no end whether endedAtMs is null or left out.
  return f && read_field((*f)[0], out.schema_version) && read_field((*f)[1], out.id) &&
         read_field((*f)[2], out.started_at_ms) && read_field((*f)[3], out.time_zone) &&
         read_field((*f)[4], out.schedule_snapshot) && read_field((*f)[5], out.status) &&
         read_field((*f)[6], out.ended_at_ms);
}

// A list is not a record: only an array is accepted, and the elements are read in place after
// sizing.
static bool read_field(const Json* value, std::vector<Session>& out) {
  if (value == nullptr || !value->is_array()) return false;
  // For [valid, 5], `out` is sized to 2, element 0 is read, and element 1 fails. The partly filled
  // vector is then dropped by read_document.
  out.resize(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    if (!read_field(&(*value)[i], out[i])) return false;
  }
  return true;
}

static bool read_field(const Json* value, Data& out) {
  if (value == nullptr) return false;
  const auto f = common::read_record(*value, {.name = "Data", .fields = kDataFields});
  return f && read_field((*f)[0], out.schema_version) && read_field((*f)[1], out.preferences) &&
         read_field((*f)[2], out.sessions);
}

// Default-constructs T and fills it in, returning nothing on any failure, so a partly read record
// never escapes.
template <class T>
static std::optional<T> read_document(const Json& value) {
  T out;
  if (!read_field(&value, out)) return std::nullopt;
  return out;
}

std::optional<Schedule> read_schedule(const Json& value) { return read_document<Schedule>(value); }

std::optional<Data> read_clock_data(const Json& value) { return read_document<Data>(value); }

}  // namespace nimbrel::validation
