/*
 * Reads scalar field values through the common readers, assigning `out` only on success so that a
 * failed read leaves it unchanged.
 */
#include "validation/json_fields.hpp"

#include <limits>

namespace nimbrel::validation {
namespace {

template <class T, class Reader>
bool read_with(const Json* value, T& out, Reader read) {
  if (value == nullptr) return false;
  auto read_value = read(*value);
  if (!read_value) return false;
  // Assigned only after the reader succeeded.
  out = std::move(read_value).value();
  return true;
}

}  // namespace

bool read_field(const Json* value, std::uint8_t& out) {
  std::uint64_t wide = 0;
  // Read as 64 bits and then bounded: 255 is accepted, but 256 fails and leaves `out` as it was.
  if (!read_field(value, wide) || wide > std::numeric_limits<std::uint8_t>::max()) return false;
  out = static_cast<std::uint8_t>(wide);
  return true;
}

bool read_field(const Json* value, std::uint64_t& out) { return read_with(value, out, common::read_u64); }

bool read_field(const Json* value, double& out) {
  // Any JSON number passes, integers included; the range is left to the rule checks.
  if (value == nullptr || !value->is_number()) return false;
  out = value->get<double>();
  return true;
}

bool read_field(const Json* value, bool& out) { return read_with(value, out, common::read_bool); }

bool read_field(const Json* value, std::string& out) { return read_with(value, out, common::read_string); }

}  // namespace nimbrel::validation
