/*
 * Turns the embedded configuration text into the endpoint, public key and CA file that an
 * operation uses, answering configuration for any shape it does not accept.
 */
#include "desktop_updates/configuration.hpp"

#include "common/json_reader.hpp"
#include "common/url.hpp"

namespace nimbrel::desktop_updates {

common::Result<UpdateSettings, common::Code> read_update_settings(const UpdateConfiguration& configuration) {
  const auto refused = common::fail(common::Code::configuration);
  auto json = common::read_json(configuration.text);
  if (!json || !json->is_object()) return refused;
  // A missing "/plugins/updater" path yields the empty default, which then fails the object test.
  const auto updater = json->value("/plugins/updater"_json_pointer, common::Json());
  if (!updater.is_object()) return refused;
  auto key = updater.find("pubkey");
  auto endpoints = updater.find("endpoints");
  // The key must be a non-empty string; its content is not checked here.
  if (key == updater.end() || !key->is_string() || key->get_ref<const std::string&>().empty()) return refused;
  // Only the first endpoint is read; later entries are neither used nor checked.
  if (endpoints == updater.end() || !endpoints->is_array() || endpoints->empty() || !endpoints->front().is_string()) {
    return refused;
  }
  const auto& endpoint = endpoints->front().get_ref<const std::string&>();
  // No request is ever sent over plain HTTP, not even for the manifest.
  auto parts = common::split_url(endpoint);
  // A URL that split_url cannot parse is refused just like one with another scheme.
  if (!parts || parts->scheme != "https") return refused;
  // ca_file passes through unchanged, empty still meaning the system's trust store.
  return UpdateSettings{.endpoint = endpoint, .public_key = key->get<std::string>(), .ca_file = configuration.ca_file};
}

}  // namespace nimbrel::desktop_updates
