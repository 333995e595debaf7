/*
 * Converts Options to and from its JSON form. read_options hands the value to the shared record
 * reader with the three field names, then reads each field as a boolean in declared order.
 * read_options_text parses the text first, refusing duplicate keys. options_to_json writes the
 * fixed compact form.
 */
#include "lib/options_json.hpp"

#include <array>

#include "common/record_reader.hpp"

namespace nimbrel::lib {
namespace {

using common::Json;

constexpr std::array<std::string_view, 3> kFields{"background", "notifications", "autostart"};

}  // namespace

common::Result<Options> read_options(const Json& value) {
  auto fields = common::read_record(value, {.name = "Options", .fields = kFields});
  if (!fields) return common::fail(fields.error());
  // The indexes follow kFields, so flags[1] is notifications; reordering kFields would swap the
  // fields in the result.
  std::array<bool, kFields.size()> flags{};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    auto flag = common::read_bool(*(*fields)[i]);
    if (!flag) return common::fail(flag.error());
    flags[i] = *flag;
  }
  return Options{.background = flags[0], .notifications = flags[1], .autostart = flags[2]};
}

common::Result<Options> read_options_text(std::string_view text) {
  auto value = common::read_json(text, {.duplicates = common::DuplicateKeys::refuse});
  if (!value) return common::fail(value.error());
  return read_options(*value);
}

std::string options_to_json(const Options& options) {
  auto flag = [](bool on) { return on ? "true" : "false"; };
  return std::string("{\"background\":") + flag(options.background) + ",\"notifications\":" +
         flag(options.notifications) + ",\"autostart\":" + flag(options.autostart) + "}";
}

}  // namespace nimbrel::lib
