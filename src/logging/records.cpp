#include "logging/records.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "logging/record_items.hpp"
#include "logging/record_values.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::logging {
namespace {

constexpr std::uint64_t kLastNowMs = validation::kInstantLimitMs - 1;
constexpr std::size_t kMaxSessions = 1000;
constexpr std::size_t kMaxEntries = 10000;
constexpr std::array<std::string_view, 4> kVersion2Keys{"schemaVersion", "dailySessions", "fastingSessions", "entries"};
constexpr std::array<std::string_view, 5> kVersion3Keys{"schemaVersion", "dailySessions", "fastingSessions", "entries",
                                                        "dailyLogs"};

// Checks each session of one list and gathers what the document rules need.
bool gather_sessions(const SecretJson& list, SessionList kind, std::uint64_t now_ms,
                     std::vector<SessionFacts>& sessions) {
  for (const auto& item : list) {
    auto facts = check_session(item, kind, now_ms);
    if (!facts) return false;
    sessions.push_back(*facts);
  }
  return true;
}

// In start order (stable, daily sessions first), every session but the last has ended, at or
// before the next one starts; so only the latest may still be recording.
bool sessions_in_order(std::vector<SessionFacts>& sessions) {
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const SessionFacts& a, const SessionFacts& b) { return a.started_at_ms < b.started_at_ms; });
  for (std::size_t i = 1; i < sessions.size(); ++i) {
    const SessionFacts& earlier = sessions[i - 1];
    if (earlier.recording || earlier.ended_at_ms > sessions[i].started_at_ms) return false;
  }
  return true;
}

// Each entry's id is new among logs and earlier entries, and a linked entry lies within its
// session (a recording session has no end yet).
bool entries_linked(const SecretJson& entries, const std::unordered_map<std::string_view, const SessionFacts*>& by_id,
                    TextSet& ids) {
  for (const auto& entry : entries) {
    if (!ids.insert(*read_text(member(entry, "id"))).second) return false;
    const SecretJson& link = entry["session"];
    if (link.is_null()) continue;
    const auto found = by_id.find(*read_text(member(link, "id")));
    if (found == by_id.end()) return false;
    const SessionFacts& session = *found->second;
    const SessionList wanted = is_text(member(entry, "mode"), "daily-window") ? SessionList::daily : SessionList::fasting;
    const std::uint64_t recorded = *read_integer(member(entry, "recordedAtMs"));
    if (session.list != wanted || recorded < session.started_at_ms) return false;
    if (!session.recording && recorded > session.ended_at_ms) return false;
  }
  return true;
}

}  // namespace

bool validate_tracker_records(const SecretJson& value, std::uint64_t now_ms, int version) {
  if (version != 2 && version != 3) return false;
  const bool v3 = version == 3;
  if (now_ms > kLastNowMs) return false;
  if (!(v3 ? has_exactly_keys(value, kVersion3Keys) : has_exactly_keys(value, kVersion2Keys))) return false;
  const auto declared = read_integer(member(value, "schemaVersion"));
  if (!declared || *declared != static_cast<std::uint64_t>(version)) return false;

  const SecretJson& daily = value["dailySessions"];
  const SecretJson& fasting = value["fastingSessions"];
  const SecretJson& entries = value["entries"];
  if (!daily.is_array() || !fasting.is_array() || !entries.is_array()) return false;
  if (daily.size() + fasting.size() > kMaxSessions || entries.size() > kMaxEntries) return false;

  std::vector<SessionFacts> sessions;
  sessions.reserve(daily.size() + fasting.size());
  if (!gather_sessions(daily, SessionList::daily, now_ms, sessions) ||
      !gather_sessions(fasting, SessionList::fasting, now_ms, sessions)) {
    return false;
  }
  for (const auto& entry : entries) {
    if (!check_entry(entry, now_ms)) return false;
  }

  // Session ids are one namespace across both lists; the map also serves the entry links.
  std::unordered_map<std::string_view, const SessionFacts*> by_id;
  by_id.reserve(sessions.size());
  if (!sessions_in_order(sessions)) return false;
  for (const auto& session : sessions) {
    if (!by_id.emplace(session.id, &session).second) return false;
  }

  // Daily-log and entry ids share the other namespace, which starts empty here.
  TextSet ids;
  ids.reserve(entries.size());
  if (v3) {
    const SecretJson& logs = value["dailyLogs"];
    if (!logs.is_array() || entries.size() + logs.size() > kMaxEntries) return false;
    TextSet dates;
    dates.reserve(logs.size());
    ids.reserve(entries.size() + logs.size());
    for (const auto& log : logs) {
      if (!check_daily_log(log, now_ms, dates, ids)) return false;
    }
  }
  return entries_linked(entries, by_id, ids);
}

}  // namespace nimbrel::logging
