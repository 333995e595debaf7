#pragma once
// The strict JSON forms of a reminder. Duplicate keys are refused by the JSON reader before
// these run (the argument is read with duplicates refused).
#include <vector>

#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "reminders/schedule.hpp"

namespace nimbrel::reminders {

// The wire string itself, or an object with exactly one key that is a wire string and whose
// value is null. The error is the decoder's reason.
common::Result<ReminderKind> read_reminder_kind(const common::Json& value);

// An object with exactly the keys "id", "atMs", "audible", "kind", or an array of those four
// values in that order.
common::Result<Reminder> read_reminder(const common::Json& value);

// An array of reminders, read element by element; the first refusal decides.
common::Result<std::vector<Reminder>> read_reminder_list(const common::Json& value);

}  // namespace nimbrel::reminders
