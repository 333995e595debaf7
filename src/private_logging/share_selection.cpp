/*
 * Reads the share selection through the shared record reader with one optional field, so a missing
 * value counts as absent.
 */
#include "private_logging/share_selection.hpp"

#include <array>
#include <string_view>

#include "common/record_reader.hpp"

namespace nimbrel::private_logging {
namespace {

constexpr std::array<std::string_view, 1> kFields = {"durationMs"};

}  // namespace

common::Result<ShareSelection> read_share_selection(const common::Json& value) {
  auto fields = common::read_record(value, {.name = "ShareSelection", .fields = kFields, .optional_tail = 1, .full_arrays = true});
  if (!fields) return common::fail(fields.error());
  // Both null and a missing "durationMs" give an empty selection, so the card shows no duration.
  if (common::is_null_field((*fields)[0])) return ShareSelection{};
  auto duration = common::read_u64(*(*fields)[0]);
  if (!duration) return common::fail(duration.error());
  return ShareSelection{.duration_ms = *duration};
}

}  // namespace nimbrel::private_logging
