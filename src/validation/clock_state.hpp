#pragma once
// The check of the clock document: the page builds it, the backend only says yes or no.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/json_reader.hpp"

namespace nimbrel::validation {

inline constexpr std::size_t kMaxClockDocumentBytes = 1'048'576;
inline constexpr std::size_t kMaxSessions = 1000;

// The document as the clock database stores it: compact JSON, object keys in ascending byte
// order. Nothing when a string of the value is not UTF-8 (the strict reader never yields one).
std::optional<std::string> clock_state_text(const common::Json& value);

// A document that passed every rule that does not depend on the time: its stored text, and the
// earliest `now` (epoch milliseconds) at which it is valid, its latest start or end. The only rules
// that read the time refuse instants after it, so the document stays valid at every later reading.
struct CheckedClockState {
  std::string text;
  std::uint64_t valid_from = 0;
};

// Nothing when no reading of the clock could make the value an acceptable clock document. A pure
// function: it never repairs or reorders the value.
std::optional<CheckedClockState> check_clock_state(const common::Json& value);

// True when the value is an acceptable clock document at `now` (epoch milliseconds).
bool validate_clock_state(const common::Json& value, std::uint64_t now);

}  // namespace nimbrel::validation
