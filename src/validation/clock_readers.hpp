#pragma once
// Strict readers of the clock document types. They establish the shape only; the value rules
// are checked by the validator.
#include <optional>

#include "common/json_reader.hpp"
#include "validation/clock_types.hpp"

namespace nimbrel::validation {

std::optional<Schedule> read_schedule(const common::Json& value);
std::optional<Data> read_clock_data(const common::Json& value);

}  // namespace nimbrel::validation
