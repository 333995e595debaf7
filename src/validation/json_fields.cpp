#include "validation/json_fields.hpp"

#include <algorithm>
#include <limits>

namespace nimbrel::validation {

std::optional<Fields> Fields::open(const Json& value, std::span<const std::string_view> names,
                                   std::size_t optional_tail) {
  const std::size_t required = names.size() - optional_tail;
  Fields fields;
  fields.values_.assign(names.size(), nullptr);
  if (value.is_array()) {
    if (value.size() < required || value.size() > names.size()) return std::nullopt;
    for (std::size_t i = 0; i < value.size(); ++i) fields.values_[i] = &value[i];
    return fields;
  }
  if (!value.is_object()) return std::nullopt;
  for (const auto& member : value.items()) {
    if (std::find(names.begin(), names.end(), member.key()) == names.end()) return std::nullopt;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto found = value.find(names[i]);
    if (found != value.end()) {
      fields.values_[i] = &*found;
    } else if (i < required) {
      return std::nullopt;
    }
  }
  return fields;
}

bool read_field(const Json* value, std::uint8_t& out) {
  std::uint64_t wide = 0;
  if (!read_field(value, wide) || wide > std::numeric_limits<std::uint8_t>::max()) return false;
  out = static_cast<std::uint8_t>(wide);
  return true;
}

bool read_field(const Json* value, std::uint64_t& out) {
  // The reader keeps non-negative integers as unsigned; fractions, exponents and "-0" are not.
  if (value == nullptr || !value->is_number_unsigned()) return false;
  out = value->get<std::uint64_t>();
  return true;
}

bool read_field(const Json* value, double& out) {
  if (value == nullptr || !value->is_number()) return false;
  out = value->get<double>();
  return true;
}

bool read_field(const Json* value, bool& out) {
  if (value == nullptr || !value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

bool read_field(const Json* value, std::string& out) {
  if (value == nullptr || !value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

}  // namespace nimbrel::validation
