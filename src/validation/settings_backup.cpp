/*
 * Checks a backup text by rebuilding it as a clock document and validating that at the backup's
 * own creation time. The top-level keys, format, version, creation instant and kind are checked
 * here. The settings object becomes the preferences, with version 1 and storage derived from the
 * kind. Sessions must all be ended before the clock document rules take over.
 */
#include "validation/settings_backup.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "common/json_reader.hpp"
#include "validation/clock_rules.hpp"
#include "validation/clock_state.hpp"

namespace nimbrel::validation {
namespace {

using common::Json;

// Only limits which keys may appear; each key that is required is checked on its own below.
constexpr std::array<std::string_view, 6> kBackupKeys{"kind",     "format",      "settings",
                                                      "sessions", "createdAtMs", "schemaVersion"};
constexpr std::array<std::string_view, 4> kSettingsKeys{"sound", "display", "schedule", "lastKnownTimeZone"};

template <std::size_t N>
bool keys_within(const Json& object, const std::array<std::string_view, N>& allowed) {
  for (const auto& member : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), member.key()) == allowed.end()) return false;
  }
  return true;
}

bool is_string(const Json& object, const char* key, std::string_view expected) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == expected;
}

}  // namespace

bool validate_settings_backup(std::string_view text, const std::function<std::uint64_t()>& clock) {
  // The size bound comes before parsing.
  if (text.size() > kMaxBackupBytes) return false;
  auto parsed = common::read_json(text);
  if (!parsed) return false;
  const Json& backup = *parsed;
  if (!backup.is_object() || !keys_within(backup, kBackupKeys)) return false;
  if (!is_string(backup, "format", "nimbrel-backup")) return false;

  const auto version = backup.find("schemaVersion");
  if (version == backup.end() || !version->is_number_unsigned() || version->get<std::uint64_t>() != 1) return false;

  const auto created = backup.find("createdAtMs");
  if (created == backup.end() || !created->is_number_unsigned()) return false;
  const std::uint64_t created_at = created->get<std::uint64_t>();
  // Refused at or after the 2100 limit, or when it is later than clock() reports.
  if (created_at >= kInstantLimitMs || created_at > clock()) return false;

  bool history = false;
  // Only two kinds are accepted, and kind "settings" may not carry a sessions key at all, not even
  // an empty array.
  if (is_string(backup, "kind", "settings-and-history")) {
    history = true;
  } else if (!is_string(backup, "kind", "settings") || backup.contains("sessions")) {
    return false;
  }

  const auto settings = backup.find("settings");
  // Equal size plus keys_within means all four keys are present, since object keys are unique.
  if (settings == backup.end() || !settings->is_object() || settings->size() != kSettingsKeys.size() ||
      !keys_within(*settings, kSettingsKeys)) {
    return false;
  }
  // A backup stands for remembered settings, with history only when it carries sessions.
  Json preferences = *settings;
  preferences["schemaVersion"] = 1u;  // unsigned, as the reader keeps integers
  preferences["storage"] = {{"rememberSettings", true}, {"historyEnabled", history}};

  Json sessions = Json::array();
  if (history) {
    const auto stored = backup.find("sessions");
    if (stored == backup.end() || !stored->is_array()) return false;
    sessions = *stored;
  }
  // With kind "settings", sessions is the empty array and this loop does nothing.
  for (const Json& session : sessions) {
    if (!session.is_object() || !is_string(session, "status", "ended")) return false;
  }

  const Json document = {
      {"schemaVersion", 1u}, {"preferences", std::move(preferences)}, {"sessions", std::move(sessions)}};
  // Validating at created_at requires every session start and end to be no later than the backup's
  // creation time.
  return validate_clock_state(document, created_at);
}

}  // namespace nimbrel::validation
