/*
 * Decodes reminders from JSON in two shapes. A reminder is either an object with exactly four
 * named keys or an array of four values. A kind is either a bare name or a one-key object whose
 * value is null. Both reminder shapes end in from_fields, which checks the values in field order.
 * read_reminder_list applies read_reminder to each element, and errors are text messages in the
 * decoder's style.
 */
#include "reminders/reminder_json.hpp"

#include <array>
#include <string>
#include <string_view>

#include "desktop/argument_values.hpp"

namespace nimbrel::reminders {
namespace {

using common::Json;

// This order fixes the array positions and the order of the pointers passed to from_fields.
constexpr std::array<std::string_view, 4> kFields{"id", "atMs", "audible", "kind"};
// The position is the enumerator value: kind_named casts the index, so "fasting-start" at index 2
// becomes ReminderKind::fasting_start. This order must follow ReminderKind's declaration.
constexpr std::array<std::string_view, 3> kKindNames{"eating-start", "eating-ending", "fasting-start"};

common::Result<ReminderKind> kind_named(const std::string& name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (name == kKindNames[i]) return static_cast<ReminderKind>(i);
  }
  return common::fail("unknown variant `" + name +
                      "`, expected one of `eating-start`, `eating-ending`, `fasting-start`");
}

common::Result<std::string> read_id(const Json& value) {
  if (!value.is_string()) return common::fail(desktop::invalid_type(value, "a string"));
  return value.get<std::string>();
}

common::Result<bool> read_audible(const Json& value) {
  if (!value.is_boolean()) return common::fail(desktop::invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// The fields are checked in the order id, atMs, audible, kind. When several are wrong, the first
// in that order is reported.
common::Result<Reminder> from_fields(const std::array<const Json*, 4>& fields) {
  auto id = read_id(*fields[0]);
  if (!id) return common::fail(id.error());
  auto at_ms = desktop::read_u64(*fields[1]);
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
  if (!value.is_object()) return common::fail(desktop::invalid_type(value, "string or map"));
  // {"eating-start": null} is accepted. {} and two-key objects are refused before any name is
  // looked at.
  if (value.size() != 1) return common::fail("invalid value: object, expected map with a single key");
  auto only = value.begin();
  // The key is checked before the value, so {"lunch": 1} reports an unknown variant rather than an
  // invalid type.
  auto kind = kind_named(only.key());
  if (!kind) return kind;
  if (!only.value().is_null()) return common::fail(desktop::invalid_type(only.value(), "null"));
  return kind;
}

common::Result<Reminder> read_reminder(const Json& value) {
  if (value.is_array()) {
    // The length is checked first because the elements are indexed directly below.
    if (value.size() != kFields.size()) {
      return common::fail("invalid length " + std::to_string(value.size()) +
                          ", expected struct Reminder with 4 elements");
    }
    return from_fields({&value[0], &value[1], &value[2], &value[3]});
  }
  if (!value.is_object()) return common::fail(desktop::invalid_type(value, "struct Reminder"));
  // Unknown keys are refused before missing ones. {"id": "a", "extra": 1} reports `extra`, not the
  // missing fields.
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
  if (!value.is_array()) return common::fail(desktop::invalid_type(value, "a sequence"));
  std::vector<Reminder> items;
  items.reserve(value.size());
  for (const Json& element : value) {
    auto item = read_reminder(element);
    // The first bad element ends the read. No partial list is returned.
    if (!item) return common::fail(item.error());
    items.push_back(std::move(item).value());
  }
  return items;
}

}  // namespace nimbrel::reminders
