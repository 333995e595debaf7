#include "desktop/argument_values.hpp"

namespace nimbrel::desktop {

std::string invalid_type(const common::Json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

common::Result<std::uint64_t> read_u64(const common::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // The reader keeps a signed integer only for text with a minus sign, "-0" included.
    const std::string text = value.get<std::int64_t>() == 0 ? "-0" : value.dump();
    return common::fail("invalid value: integer `" + text + "`, expected u64");
  }
  if (value.is_number_float()) return common::fail("invalid type: floating point `" + value.dump() + "`, expected u64");
  return common::fail(invalid_type(value, "u64"));
}

}  // namespace nimbrel::desktop
