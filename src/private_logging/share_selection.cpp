#include "private_logging/share_selection.hpp"

#include <string>

#include "desktop/argument_values.hpp"

namespace nimbrel::private_logging {
namespace {

common::Result<ShareSelection> from_duration(const common::Json& value) {
  if (value.is_null()) return ShareSelection{};
  auto duration = desktop::read_u64(value);
  if (!duration) return common::fail(duration.error());
  return ShareSelection{.duration_ms = *duration};
}

}  // namespace

common::Result<ShareSelection> read_share_selection(const common::Json& value) {
  if (value.is_array()) {
    if (value.size() != 1) {
      return common::fail("invalid length " + std::to_string(value.size()) +
                          ", expected struct ShareSelection with 1 element");
    }
    return from_duration(value[0]);
  }
  if (!value.is_object()) return common::fail(desktop::invalid_type(value, "struct ShareSelection"));
  for (const auto& [key, member] : value.items()) {
    if (key != "durationMs") return common::fail("unknown field `" + key + "`, expected `durationMs`");
  }
  auto duration = value.find("durationMs");
  if (duration == value.end()) return ShareSelection{};
  return from_duration(*duration);
}

}  // namespace nimbrel::private_logging
