#pragma once
// Reading single values of the records document. Every helper answers "no" for a value of the
// wrong JSON type, so a malformed document is rejected rather than faulting.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/secure_memory.hpp"

namespace nimbrel::logging {

using common::SecretJson;

// The member named `key` of an object, or null when the value is no object or lacks it.
const SecretJson* member(const SecretJson& value, std::string_view key);

// An object with exactly these (distinct) keys, in any order.
bool has_exactly_keys(const SecretJson& value, std::span<const std::string_view> keys);

// A JSON integer (no fraction, no exponent) from 0 to 2^64-1.
std::optional<std::uint64_t> read_integer(const SecretJson* value);

// A string's bytes, or none for any other type.
std::optional<std::string_view> read_text(const SecretJson* value);

// A string equal to `expected`.
bool is_text(const SecretJson* value, std::string_view expected);

// A weight: a finite number above 0, at most 1000 in "kg" or at most 2205 in "lb".
bool weight_holds(const SecretJson* value, const SecretJson* unit);

// A note: well-formed, non-empty, not starting or ending with white space, at most 2000 UTF-16
// code units.
bool note_text_holds(std::string_view text);

}  // namespace nimbrel::logging
