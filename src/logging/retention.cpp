#include "logging/retention.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_set>

#include "logging/record_values.hpp"
#include "logging/records.hpp"

namespace nimbrel::logging {
namespace {

// 90 days of 86,400,000 ms for sessions and entries; daily logs count 90 calendar days instead.
constexpr std::uint64_t kRetentionSpanMs = 7'776'000'000;
constexpr std::chrono::days kLogKeepingDays{90};

using Items = SecretJson::array_t;

template <class Keep>
void keep_only(SecretJson& list, Keep keep) {
  auto& items = list.get_ref<Items&>();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const SecretJson& item) { return !keep(item); }),
              items.end());
}

// A log stays while its date is later than its own zone's today minus 90 days.
bool log_is_kept(const SecretJson& log, std::uint64_t now_ms) {
  const auto date = parse_log_date(*read_text(member(log, "date")));
  const auto today = local_date_at(now_ms, *read_text(member(log, "timeZone")));
  if (!date || !today) return true;  // unreachable for a validated document; keep rather than lose
  return std::chrono::sys_days{*date} > std::chrono::sys_days{*today} - kLogKeepingDays;
}

bool session_is_kept(const SecretJson& session, std::uint64_t cutoff_ms) {
  if (is_text(member(session, "status"), "recording")) return true;
  return *read_integer(member(session, "endedAtMs")) > cutoff_ms;
}

// Ids of the sessions left in one list; views into the document, taken after the list settled.
std::unordered_set<std::string_view> ids_of(const SecretJson& list) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(list.size());
  for (const auto& session : list) ids.insert(*read_text(member(session, "id")));
  return ids;
}

}  // namespace

void apply_retention(SecretJson& records, std::uint64_t now_ms) {
  // Before 1 April 1970 the cutoff would be negative: nothing is old enough yet.
  if (now_ms < kRetentionSpanMs) return;
  const std::uint64_t cutoff_ms = now_ms - kRetentionSpanMs;

  keep_only(records["dailyLogs"], [now_ms](const SecretJson& log) { return log_is_kept(log, now_ms); });
  keep_only(records["dailySessions"], [cutoff_ms](const SecretJson& s) { return session_is_kept(s, cutoff_ms); });
  keep_only(records["fastingSessions"], [cutoff_ms](const SecretJson& s) { return session_is_kept(s, cutoff_ms); });

  // A linked entry lives and dies with its session, whatever its own age.
  const auto daily = ids_of(records["dailySessions"]);
  const auto fasting = ids_of(records["fastingSessions"]);
  keep_only(records["entries"], [&](const SecretJson& entry) {
    const SecretJson& link = entry["session"];
    if (link.is_null()) return *read_integer(member(entry, "recordedAtMs")) > cutoff_ms;
    const auto& survivors = is_text(member(entry, "mode"), "daily-window") ? daily : fasting;
    return survivors.contains(*read_text(member(link, "id")));
  });
}

}  // namespace nimbrel::logging
