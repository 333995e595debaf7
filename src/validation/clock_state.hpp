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

// True when the value is an acceptable clock document at `now` (epoch milliseconds). A pure
// predicate: it never repairs or reorders the value.
bool validate_clock_state(const common::Json& value, std::uint64_t now);

}  // namespace nimbrel::validation
