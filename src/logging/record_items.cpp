/*
 * Validates single items of the tracker records: sessions, entries and daily logs. Each checker
 * requires exactly its own keys, a schema version, a record id, a zone name and times no later
 * than the given now, and it refuses on the first rule that fails. check_session also returns the
 * facts about the session it accepts. check_daily_log records each accepted date and id in the
 * caller's sets, so duplicates across a list are refused.
 */
#include "logging/record_items.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "logging/record_values.hpp"
#include "logging/records.hpp"
#include "validation/clock_readers.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::logging {
namespace {

// Because the limit is one below kInstantLimitMs, a time may reach kInstantLimitMs - 1 but never
// the limit itself.
constexpr std::uint64_t kLastInstantMs = validation::kInstantLimitMs - 1;

constexpr std::array<std::string_view, 9> kWeightEntryKeys{"schemaVersion", "id",       "mode", "session", "recordedAtMs",
                                                           "timeZone",      "kind",     "value", "unit"};
constexpr std::array<std::string_view, 8> kNoteEntryKeys{"schemaVersion", "id",       "mode", "session",
                                                         "recordedAtMs",  "timeZone", "kind", "text"};
constexpr std::array<std::string_view, 2> kSessionRefKeys{"kind", "id"};
constexpr std::array<std::string_view, 2> kWeightKeys{"value", "unit"};
constexpr std::array<std::string_view, 5> kDailyLogKeys{"id", "date", "timeZone", "weight", "followedPlan"};

// Accepts every time up to and including limit: with a limit of 1000, 1000 passes and 1001 fails.
std::optional<std::uint64_t> read_time_at_most(const SecretJson* value, std::uint64_t limit) {
  const auto time = read_integer(value);
  if (!time || *time > limit) return std::nullopt;
  return time;
}

bool is_version(const SecretJson* value, std::uint64_t version) {
  const auto read = read_integer(value);
  return read && *read == version;
}

// The clock's own schedule reader and rules. Only this small value is copied out of wiped memory,
// and only when it can be a schedule at all.
bool schedule_holds(const SecretJson* value) {
  constexpr std::size_t kScheduleFields = 5;
  // The type and size checks run first, so a value that cannot hold five fields is never copied
  // out into a plain Json.
  if (value == nullptr || !(value->is_object() || value->is_array()) || value->size() != kScheduleFields) return false;
  const auto schedule = validation::read_schedule(common::Json(*value));
  return schedule && validation::schedule_rules_hold(*schedule);
}

}  // namespace

std::optional<SessionFacts> check_session(const SecretJson& item, SessionList list, std::uint64_t now_ms) {
  const bool daily = list == SessionList::daily;
  const SecretJson* status = member(item, "status");
  const bool ended = is_text(status, "ended");
  // Keys are counted before they are read: a fasting session has 5, a daily one 6, and an ended
  // session one more, so an ended daily session has 7 and any extra key fails.
  if (!item.is_object() || item.size() != 5u + (daily ? 1u : 0u) + (ended ? 1u : 0u)) return std::nullopt;
  if (!item.contains("schemaVersion") || !item.contains("id") || !item.contains("startedAtMs") ||
      !item.contains("timeZone") || status == nullptr || (daily && !item.contains("scheduleSnapshot")) ||
      (ended && !item.contains("endedAtMs"))) {
    return std::nullopt;
  }
  // Sessions must be at schema version 1, while entries must be at version 2.
  if (!is_version(member(item, "schemaVersion"), 1)) return std::nullopt;
  const SecretJson& id = item["id"];
  if (!valid_record_id(id)) return std::nullopt;
  // The start is bounded by the caller's now_ms, so a start later than now is refused.
  const auto started = read_time_at_most(member(item, "startedAtMs"), now_ms);
  if (!started || !valid_zone_name(item["timeZone"])) return std::nullopt;
  if (daily && !schedule_holds(member(item, "scheduleSnapshot"))) return std::nullopt;

  // read_text on id cannot be empty here, since valid_record_id has already read it as text of 36
  // bytes.
  SessionFacts facts{list, *read_text(&id), *started, false, 0};
  if (is_text(status, "recording")) {
    facts.recording = true;
    return facts;
  }
  // Any status other than recording or ended is refused. An ended session must end strictly after
  // it starts, so a start of 100 with an end of 100 fails.
  if (!ended) return std::nullopt;
  const auto ended_at = read_time_at_most(member(item, "endedAtMs"), now_ms);
  if (!ended_at || *started >= *ended_at) return std::nullopt;
  facts.ended_at_ms = *ended_at;
  return facts;
}

bool check_entry(const SecretJson& item, std::uint64_t now_ms) {
  const SecretJson* kind = member(item, "kind");
  bool kind_holds = false;
  std::span<const std::string_view> keys;
  // The kind chooses the key set; an unknown or missing kind leaves kind_holds false, and the
  // check below fails.
  if (is_text(kind, "weight")) {
    kind_holds = weight_holds(member(item, "value"), member(item, "unit"));
    keys = kWeightEntryKeys;
  } else if (is_text(kind, "note")) {
    const auto text = read_text(member(item, "text"));
    kind_holds = text && note_text_holds(*text);
    keys = kNoteEntryKeys;
  }
  if (!kind_holds || !has_exactly_keys(item, keys)) return false;

  if (!is_version(member(item, "schemaVersion"), 2) || !valid_record_id(item["id"])) return false;
  const SecretJson& mode = item["mode"];
  if (!is_text(&mode, "daily-window") && !is_text(&mode, "fasting-session")) return false;
  // The bound is the earlier of now_ms and the last instant, so a clock reading past the limit
  // cannot admit times beyond it.
  if (!read_time_at_most(member(item, "recordedAtMs"), std::min(now_ms, kLastInstantMs))) return false;
  if (!valid_zone_name(item["timeZone"])) return false;

  const SecretJson& session = item["session"];
  // A null session passes. Otherwise it must have exactly kind and id, and its kind must equal the
  // entry's mode text.
  if (session.is_null()) return true;
  return has_exactly_keys(session, kSessionRefKeys) && session["kind"] == mode && valid_record_id(session["id"]);
}

bool check_daily_log(const SecretJson& item, std::uint64_t now_ms, TextSet& dates, TextSet& ids) {
  const SecretJson* weight = member(item, "weight");
  // A missing weight key counts as null here; the exact key check below then refuses the item for
  // lacking it.
  const bool weighed = weight != nullptr && !weight->is_null();
  if (weighed && !(has_exactly_keys(*weight, kWeightKeys) &&
                   weight_holds(member(*weight, "value"), member(*weight, "unit")))) {
    return false;
  }
  if (!has_exactly_keys(item, kDailyLogKeys)) return false;
  const SecretJson& id = item["id"];
  const SecretJson& zone = item["timeZone"];
  const SecretJson& followed = item["followedPlan"];
  if (!valid_record_id(id) || !valid_zone_name(zone)) return false;
  if (!followed.is_null() && !followed.is_boolean()) return false;
  // A log must carry a weight or a followedPlan value; a log with both null fails.
  if (!weighed && followed.is_null()) return false;

  const auto date_text = read_text(member(item, "date"));
  const auto date = date_text ? parse_log_date(*date_text) : std::nullopt;
  // Today is taken in the log's own zone, so a date is judged against that zone's local day at
  // now_ms.
  const auto today = local_date_at(now_ms, *read_text(&zone));
  // A date after that local today fails; today itself passes.
  if (!date || !today || *date > *today) return false;
  // Both sets must gain a new member, so a second log with the same date text or a repeated id
  // fails.
  return dates.insert(*date_text).second && ids.insert(*read_text(&id)).second;
}

}  // namespace nimbrel::logging
