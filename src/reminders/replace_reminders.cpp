#include "reminders/replace_reminders.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "common/shared_facts.hpp"
#include "common/zones.hpp"
#include "desktop/arguments.hpp"
#include "reminders/reminder_json.hpp"
#include "reminders/state.hpp"

namespace nimbrel::reminders {
namespace {

constexpr std::size_t kMaxItems = common::facts::kMaxReminders;
constexpr std::size_t kMaxIdBytes = 250;
constexpr std::uint64_t kHorizonMs = common::facts::kReminderHorizonMs;  // seven days
// The fired ids are kept across lists so a resent id is not announced twice; past this many
// an accepted list starts the set afresh.
constexpr std::size_t kMaxFiredIds = common::facts::kRememberedReminderIds;

bool acceptable(const std::vector<Reminder>& items, std::string_view zone, std::uint64_t now_ms) {
  if (items.size() > kMaxItems) return false;
  if (!common::is_zone_name(zone)) return false;
  for (const Reminder& item : items) {
    if (item.id.empty() || item.id.size() > kMaxIdBytes) return false;
    if (item.at_ms <= now_ms || item.at_ms - now_ms > kHorizonMs) return false;
  }
  std::unordered_set<std::string_view> ids;
  for (const Reminder& item : items) {
    if (!ids.insert(item.id).second) return false;
  }
  return true;
}

}  // namespace

desktop::Answer replace_reminders(desktop::App& app, const desktop::Invoke& call) {
  auto state = desktop::managed<State>(app, call, "State");
  if (!state) return common::fail(state.error());
  auto items = desktop::decoded_arg<std::vector<Reminder>>(call, "items", read_reminder_list);
  if (!items) return common::fail(items.error());
  auto zone = desktop::string_arg(call, "zone");
  if (!zone) return common::fail(zone.error());

  auto schedule = (*state)->schedule.lock();
  if (!schedule) return common::fail(common::Code::failed);
  // The checks and the stored tick time use one reading of the clock.
  const std::uint64_t now_ms = app.system.now_ms();
  if (!acceptable(*items, *zone, now_ms)) return common::fail(common::Code::invalid_data);

  std::stable_sort(items->begin(), items->end(),
                   [](const Reminder& a, const Reminder& b) { return a.at_ms < b.at_ms; });
  ReminderSchedule& stored = **schedule;
  stored.items = std::move(items).value();
  stored.zone = std::move(zone).value();
  // The list arrives between ticks: counting it as a tick lets an item due within the next
  // seconds fire on the first tick.
  stored.last_tick_ms = now_ms;
  if (stored.fired.size() > kMaxFiredIds) stored.fired.clear();
  return desktop::JsonText{"null"};
}

}  // namespace nimbrel::reminders
