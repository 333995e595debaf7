#pragma once
// Strict reading of document types from parsed JSON: a type is an object with exactly its field
// names, or an array of its field values in declared order. Each read answers whether the value
// had the field's type; nothing is converted or repaired.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.hpp"

namespace nimbrel::validation {

using common::Json;

// The field values of one document value, in declared order.
class Fields {
 public:
  // `names` in declared order; only the last `optional_tail` fields may be left out (in the
  // object form by omitting the key, in the array form by a shorter array). Empty when the value
  // is neither form, has an unknown key, misses a required key or has the wrong length.
  static std::optional<Fields> open(const Json& value, std::span<const std::string_view> names,
                                    std::size_t optional_tail = 0);

  // The field's value, or null when it was left out.
  const Json* operator[](std::size_t index) const { return values_[index]; }

 private:
  std::vector<const Json*> values_;
};

// Field types. A left-out value (null pointer) reads as none of them.
bool read_field(const Json* value, std::uint8_t& out);   // JSON integer 0..255 (no fraction, exponent or sign)
bool read_field(const Json* value, std::uint64_t& out);  // JSON integer 0..2^64-1
bool read_field(const Json* value, double& out);         // any JSON number
bool read_field(const Json* value, bool& out);
bool read_field(const Json* value, std::string& out);

// A nullable field: JSON null or a left-out value reads as no value.
template <class T>
bool read_field(const Json* value, std::optional<T>& out) {
  if (value == nullptr || value->is_null()) {
    out.reset();
    return true;
  }
  T inner{};
  if (!read_field(value, inner)) return false;
  out = std::move(inner);
  return true;
}

}  // namespace nimbrel::validation
