#include "validation/clock_state.hpp"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/uuid.hpp"
#include "validation/clock_readers.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::validation {
namespace {

using common::Json;

bool is_one_of(const std::string& value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool is_tone(const std::string& value) { return is_one_of(value, {"soft-bell", "gentle-rise", "gentle-fall"}); }

// In the object form a recording session must not carry the end key at all, not even as null.
// Elements that are not objects are left to the reader.
bool recording_sessions_have_no_end_key(const Json& value) {
  if (!value.is_object()) return true;
  const auto sessions = value.find("sessions");
  if (sessions == value.end() || !sessions->is_array()) return true;
  for (const Json& session : *sessions) {
    if (!session.is_object()) continue;
    const auto status = session.find("status");
    const bool recording =
        status != session.end() && status->is_string() && status->get_ref<const std::string&>() == "recording";
    if (recording && session.contains("endedAtMs")) return false;
  }
  return true;
}

bool preferences_hold(const Preferences& preferences) {
  if (preferences.schema_version != 1) return false;
  if (preferences.schedule && !schedule_rules_hold(*preferences.schedule)) return false;
  if (preferences.last_known_time_zone && !is_document_zone(*preferences.last_known_time_zone)) return false;
  if (!is_one_of(preferences.display.time_format, {"12-hour", "24-hour", "system"})) return false;
  if (!is_one_of(preferences.display.theme, {"dark", "light", "system"})) return false;
  const Sound& sound = preferences.sound;
  // Written so that NaN fails the first comparison.
  if (!(sound.volume >= 0.0) || sound.volume > 1.0) return false;
  if (!is_tone(sound.eating_start_tone) || !is_tone(sound.fasting_start_tone)) return false;
  if (sound.quiet_hours) {
    const Quiet& quiet = *sound.quiet_hours;
    if (!is_clock_time(quiet.start) || !is_clock_time(quiet.end) || quiet.start == quiet.end) return false;
  }
  return preferences.storage.remember_settings;
}

// Sessions in order of start (stable, so equal starts keep the document's order): unique ids,
// nothing in the future of `now` or past 2100, at most one recording session and only as the
// latest, ended sessions that touch at most.
bool sessions_hold(const std::vector<Session>& sessions, std::uint64_t now) {
  std::vector<std::size_t> order(sessions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sessions[a].started_at_ms < sessions[b].started_at_ms; });
  std::unordered_set<std::string_view> ids;
  for (std::size_t position = 0; position < order.size(); ++position) {
    const Session& session = sessions[order[position]];
    const Session* next = position + 1 < order.size() ? &sessions[order[position + 1]] : nullptr;
    if (session.schema_version != 1) return false;
    if (!common::read_uuid(session.id)) return false;
    if (!ids.insert(session.id).second) return false;
    if (session.started_at_ms > now || session.started_at_ms >= kInstantLimitMs) return false;
    if (!is_document_zone(session.time_zone)) return false;
    if (!schedule_rules_hold(session.schedule_snapshot)) return false;
    if (session.status == "recording") {
      if (session.ended_at_ms || next != nullptr) return false;
    } else if (session.status == "ended") {
      if (!session.ended_at_ms) return false;
      const std::uint64_t ended = *session.ended_at_ms;
      if (session.started_at_ms >= ended || ended > now || ended >= kInstantLimitMs) return false;
      if (next != nullptr && next->started_at_ms < ended) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> clock_state_text(const Json& value) {
  try {
    return value.dump();
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

bool validate_clock_state(const Json& value, std::uint64_t now) {
  // The size bound comes first, so an oversized value is refused before it is read.
  const auto text = clock_state_text(value);
  if (!text || text->size() > kMaxClockDocumentBytes) return false;
  if (!recording_sessions_have_no_end_key(value)) return false;
  const auto data = read_clock_data(value);
  if (!data) return false;
  if (data->schema_version != 1) return false;
  if (!preferences_hold(data->preferences)) return false;
  if (data->sessions.size() > kMaxSessions) return false;
  if (!data->sessions.empty() && !data->preferences.storage.history_enabled) return false;
  return sessions_hold(data->sessions, now);
}

}  // namespace nimbrel::validation
