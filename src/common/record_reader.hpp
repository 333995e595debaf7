#pragma once
// The one strict reader of records from parsed JSON: a record is an object with exactly its
// field names, or an array of its field values in declared order. Duplicate keys are refused by
// the JSON reader before this runs. The error texts are the ones the page sees inside the
// framework's "invalid args" refusal.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace nimbrel::common {

struct RecordShape {
  std::string_view name;                     // as the texts name the record, e.g. "Options"
  std::span<const std::string_view> fields;  // in declared order
  std::size_t optional_tail = 0;             // only the last this many fields may be left out
  bool full_arrays = false;                  // the array form lists every field, optional ones too
};

// The field values in declared order; null for a field that was left out.
using RecordFields = std::vector<const Json*>;

// Refuses anything but an object or an array ("invalid type: …, expected struct N"), an array
// of the wrong length ("invalid length K, expected struct N with M elements"), an unknown key
// ("unknown field `k`, expected one of `a`, `b`, …", the first in key order) and a missing
// required key ("missing field `k`", the first in declared order).
Result<RecordFields> read_record(const Json& value, const RecordShape& shape);

// A nullable field: left out, or JSON null.
inline bool is_null_field(const Json* value) { return value == nullptr || value->is_null(); }

// "invalid type: <JSON type>, expected <expected>".
std::string type_error(const Json& value, std::string_view expected);

// Field values, each with its refusal text.
Result<bool> read_bool(const Json& value);
Result<std::string> read_string(const Json& value);
// Only a JSON integer written without sign, fraction or exponent.
Result<std::uint64_t> read_u64(const Json& value);

}  // namespace nimbrel::common
