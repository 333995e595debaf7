/*
 * Builds the updater configuration JSON for one endpoint and one key, in the shape
 * read_update_settings accepts, with the endpoint as the only element of "endpoints".
 */
#include "common/json_reader.hpp"
#include "desktop_updates/configuration_values.hpp"

namespace nimbrel::desktop_updates {

std::string configuration_text(std::string_view endpoint, std::string_view public_key) {
  common::Json updater = common::Json::object();
  updater["pubkey"] = std::string(public_key);
  updater["endpoints"] = common::Json::array({std::string(endpoint)});
  updater["requireSignedVersion"] = true;
  // Compact output (indent -1); the replace handler writes invalid UTF-8 as replacement characters
  // instead of throwing.
  return common::Json{{"plugins", {{"updater", updater}}}}.dump(-1, ' ', false, common::Json::error_handler_t::replace);
}

}  // namespace nimbrel::desktop_updates
