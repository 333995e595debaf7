#include "reminders/reminder_json.hpp"

#include <array>
#include <string>
#include <string_view>

namespace nimbrel::reminders {
namespace {

using common::Json;

constexpr std::array<std::string_view, 4> kFields{"id", "atMs", "audible", "kind"};
constexpr std::array<std::string_view, 3> kKindNames{"eating-start", "eating-ending", "fasting-start"};

std::string type_error(const Json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

common::Result<ReminderKind> kind_named(const std::string& name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (name == kKindNames[i]) return static_cast<ReminderKind>(i);
  }
  return common::fail("unknown variant `" + name +
                      "`, expected one of `eating-start`, `eating-ending`, `fasting-start`");
}

common::Result<std::string> read_id(const Json& value) {
  if (!value.is_string()) return common::fail(type_error(value, "a string"));
  return value.get<std::string>();
}

// Only a JSON integer written without sign, fraction or exponent reads as unsigned.
common::Result<std::uint64_t> read_at_ms(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // The reader keeps a signed integer only for text with a minus sign, "-0" included.
    const std::string text = value.get<std::int64_t>() == 0 ? "-0" : value.dump();
    return common::fail("invalid value: integer `" + text + "`, expected u64");
  }
  if (value.is_number_float()) return common::fail("invalid type: floating point `" + value.dump() + "`, expected u64");
  return common::fail(type_error(value, "u64"));
}

common::Result<bool> read_audible(const Json& value) {
  if (!value.is_boolean()) return common::fail(type_error(value, "a boolean"));
  return value.get<bool>();
}

common::Result<Reminder> from_fields(const std::array<const Json*, 4>& fields) {
  auto id = read_id(*fields[0]);
  if (!id) return common::fail(id.error());
  auto at_ms = read_at_ms(*fields[1]);
  if (!at_ms) return common::fail(at_ms.error());
  auto audible = read_audible(*fields[2]);
  if (!audible) return common::fail(audible.error());
  auto kind = read_reminder_kind(*fields[3]);
  if (!kind) return common::fail(kind.error());
  return Reminder{.id = std::move(id).value(), .at_ms = *at_ms, .audible = *audible, .kind = *kind};
}

}  // namespace

common::Result<ReminderKind> read_reminder_kind(const Json& value) {
  if (value.is_string()) return kind_named(value.get<std::string>());
  if (!value.is_object()) return common::fail(type_error(value, "string or map"));
  if (value.size() != 1) return common::fail("invalid value: object, expected map with a single key");
  auto only = value.begin();
  auto kind = kind_named(only.key());
  if (!kind) return kind;
  if (!only.value().is_null()) return common::fail(type_error(only.value(), "null"));
  return kind;
}

common::Result<Reminder> read_reminder(const Json& value) {
  if (value.is_array()) {
    if (value.size() != kFields.size()) {
      return common::fail("invalid length " + std::to_string(value.size()) +
                          ", expected struct Reminder with 4 elements");
    }
    return from_fields({&value[0], &value[1], &value[2], &value[3]});
  }
  if (!value.is_object()) return common::fail(type_error(value, "struct Reminder"));
  for (const auto& [key, member] : value.items()) {
    if (key != kFields[0] && key != kFields[1] && key != kFields[2] && key != kFields[3]) {
      return common::fail("unknown field `" + key + "`, expected one of `id`, `atMs`, `audible`, `kind`");
    }
  }
  std::array<const Json*, 4> members{};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    auto found = value.find(kFields[i]);
    if (found == value.end()) return common::fail("missing field `" + std::string(kFields[i]) + "`");
    members[i] = &*found;
  }
  return from_fields(members);
}

common::Result<std::vector<Reminder>> read_reminder_list(const Json& value) {
  if (!value.is_array()) return common::fail(type_error(value, "a sequence"));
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
