/*
 * Checks a parsed JSON value against a record's shape and hands back pointers into it, one per
 * declared field, along with readers for single bool, string and unsigned fields. An array is
 * accepted by its length alone. An object has every key checked before any field is looked up, so
 * an unknown key is reported ahead of a missing one.
 */
#include "common/record_reader.hpp"

#include <algorithm>

namespace nimbrel::common {
namespace {

std::string expected_one_of(std::span<const std::string_view> fields) {
  std::string text = "expected one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(fields[i]) + "`";
  }
  return text;
}

}  // namespace

Result<RecordFields> read_record(const Json& value, const RecordShape& shape) {
  const std::size_t count = shape.fields.size();
  // With four fields and optional_tail 1, required is 3: an array of 3 or 4 elements passes,
  // unless full_arrays demands all 4.
  const std::size_t required = count - shape.optional_tail;
  RecordFields fields(count, nullptr);
  if (value.is_array()) {
    const std::size_t shortest = shape.full_arrays ? count : required;
    if (value.size() < shortest || value.size() > count) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(shape.name) +
                  " with " + std::to_string(count) + " elements");
    }
    // Array elements are taken by position without checking their types; a short array leaves the
    // trailing optional fields null.
    for (std::size_t i = 0; i < value.size(); ++i) fields[i] = &value[i];
    return fields;
  }
  if (!value.is_object()) return fail(type_error(value, "struct " + std::string(shape.name)));
  for (const auto& member : value.items()) {
    if (std::find(shape.fields.begin(), shape.fields.end(), member.key()) == shape.fields.end()) {
      return fail("unknown field `" + member.key() + "`, " + expected_one_of(shape.fields));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = value.find(shape.fields[i]);
    if (found != value.end()) {
      fields[i] = &*found;
    } else if (i < required) {
      return fail("missing field `" + std::string(shape.fields[i]) + "`");
    }
  }
  return fields;
}

std::string type_error(const Json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return fail(type_error(value, "a boolean"));
  return value.get<bool>();
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return fail(type_error(value, "a string"));
  return value.get<std::string>();
}

Result<std::uint64_t> read_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // The reader keeps a signed integer only for text with a minus sign, "-0" included.
    const std::string text = value.get<std::int64_t>() == 0 ? "-0" : value.dump();
    return fail("invalid value: integer `" + text + "`, expected u64");
  }
  // A float is refused even when it is whole, such as 5.0, so only integer text passes.
  if (value.is_number_float()) return fail("invalid type: floating point `" + value.dump() + "`, expected u64");
  return fail(type_error(value, "u64"));
}

}  // namespace nimbrel::common
