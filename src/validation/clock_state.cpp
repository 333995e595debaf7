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
// nothing past 2100, at most one recording session and only as the latest, ended sessions that
// touch at most. Answers the latest instant, before which the sessions lie in the future.
std::optional<std::uint64_t> sessions_hold(const std::vector<Session>& sessions) {
  std::vector<std::size_t> order(sessions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sessions[a].started_at_ms < sessions[b].started_at_ms; });
  std::unordered_set<std::string_view> ids;
  std::uint64_t latest = 0;
  for (std::size_t position = 0; position < order.size(); ++position) {
    const Session& session = sessions[order[position]];
    const Session* next = position + 1 < order.size() ? &sessions[order[position + 1]] : nullptr;
    if (session.schema_version != 1) return std::nullopt;
    if (!common::read_uuid(session.id)) return std::nullopt;
    if (!ids.insert(session.id).second) return std::nullopt;
    if (session.started_at_ms >= kInstantLimitMs) return std::nullopt;
    if (!is_document_zone(session.time_zone)) return std::nullopt;
    if (!schedule_rules_hold(session.schedule_snapshot)) return std::nullopt;
    latest = std::max(latest, session.started_at_ms);
    if (session.status == "recording") {
      if (session.ended_at_ms || next != nullptr) return std::nullopt;
    } else if (session.status == "ended") {
      if (!session.ended_at_ms) return std::nullopt;
      const std::uint64_t ended = *session.ended_at_ms;
      if (session.started_at_ms >= ended || ended >= kInstantLimitMs) return std::nullopt;
      if (next != nullptr && next->started_at_ms < ended) return std::nullopt;
      latest = std::max(latest, ended);
    } else {
      return std::nullopt;
    }
  }
  return latest;
}

}  // namespace

std::optional<std::string> clock_state_text(const Json& value) {
  try {
    return value.dump();
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<CheckedClockState> check_clock_state(const Json& value) {
  // The size bound comes first, so an oversized value is refused before it is read.
  auto text = clock_state_text(value);
  if (!text || text->size() > kMaxClockDocumentBytes) return std::nullopt;
  if (!recording_sessions_have_no_end_key(value)) return std::nullopt;
  const auto data = read_clock_data(value);
  if (!data) return std::nullopt;
  if (data->schema_version != 1) return std::nullopt;
  if (!preferences_hold(data->preferences)) return std::nullopt;
  if (data->sessions.size() > kMaxSessions) return std::nullopt;
  if (!data->sessions.empty() && !data->preferences.storage.history_enabled) return std::nullopt;
  const auto valid_from = sessions_hold(data->sessions);
  if (!valid_from) return std::nullopt;
  return CheckedClockState{std::move(*text), *valid_from};
}

bool validate_clock_state(const Json& value, std::uint64_t now) {
  const auto checked = check_clock_state(value);
  return checked && checked->valid_from <= now;
}

}  // namespace nimbrel::validation
