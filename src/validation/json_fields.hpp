#pragma once
// Field types of the clock document, read from the values the common record reader hands out.
// Each read answers whether the value had the field's type; nothing is converted or repaired.
#include <cstdint>
#include <optional>
#include <string>

#include "common/json_reader.hpp"
#include "common/record_reader.hpp"

namespace nimbrel::validation {

using common::Json;

// A left-out value (null pointer) reads as none of them.
bool read_field(const Json* value, std::uint8_t& out);   // JSON integer 0..255 (no fraction, exponent or sign)
bool read_field(const Json* value, std::uint64_t& out);  // JSON integer 0..2^64-1
bool read_field(const Json* value, double& out);         // any JSON number
bool read_field(const Json* value, bool& out);
bool read_field(const Json* value, std::string& out);

// A nullable field: JSON null or a left-out value reads as no value.
template <class T>
bool read_field(const Json* value, std::optional<T>& out) {
  if (common::is_null_field(value)) {
    out.reset();
    return true;
  }
  T inner{};
  if (!read_field(value, inner)) return false;
  out = std::move(inner);
  return true;
}

}  // namespace nimbrel::validation
