#include "reminders/reminder_json.hpp"

#include <array>
#include <string>
#include <string_view>

#include "common/record_reader.hpp"

namespace nimbrel::reminders {
namespace {

using common::Json;

constexpr std::array<std::string_view, 4> kFields{"id", "atMs", "audible", "kind"};
constexpr std::array<std::string_view, 3> kKindNames{"eating-start", "eating-ending", "fasting-start"};

common::Result<ReminderKind> kind_named(const std::string& name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (name == kKindNames[i]) return static_cast<ReminderKind>(i);
  }
  return common::fail("unknown variant `" + name +
                      "`, expected one of `eating-start`, `eating-ending`, `fasting-start`");
}

common::Result<Reminder> from_fields(const common::RecordFields& fields) {
  auto id = common::read_string(*fields[0]);
  if (!id) return common::fail(id.error());
  auto at_ms = common::read_u64(*fields[1]);
  if (!at_ms) return common::fail(at_ms.error());
  auto audible = common::read_bool(*fields[2]);
  if (!audible) return common::fail(audible.error());
  auto kind = read_reminder_kind(*fields[3]);
  if (!kind) return common::fail(kind.error());
  return Reminder{.id = std::move(id).value(), .at_ms = *at_ms, .audible = *audible, .kind = *kind};
}

}  // namespace

common::Result<ReminderKind> read_reminder_kind(const Json& value) {
  if (value.is_string()) return kind_named(value.get<std::string>());
  if (!value.is_object()) return common::fail(common::type_error(value, "string or map"));
  if (value.size() != 1) return common::fail("invalid value: object, expected map with a single key");
  auto only = value.begin();
  auto kind = kind_named(only.key());
  if (!kind) return kind;
  if (!only.value().is_null()) return common::fail(common::type_error(only.value(), "null"));
  return kind;
}

common::Result<Reminder> read_reminder(const Json& value) {
  auto fields = common::read_record(value, {.name = "Reminder", .fields = kFields});
  if (!fields) return common::fail(fields.error());
  return from_fields(*fields);
}

common::Result<std::vector<Reminder>> read_reminder_list(const Json& value) {
  if (!value.is_array()) return common::fail(common::type_error(value, "a sequence"));
  std::vector<Reminder> items;
  items.reserve(value.size());
  for (const Json& element : value) {
    auto item = read_reminder(element);
    if (!item) return common::fail(item.error());
    items.push_back(std::move(item).value());
  }
  return items;
}

}  // namespace nimbrel::reminders
