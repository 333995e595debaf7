#pragma once
// The build's update server, generated from packaging/update-server.json.
#include <string>
#include <string_view>

#include "desktop_updates/configuration.hpp"

namespace nimbrel::desktop_updates {

extern const std::string_view kShippedEndpoint;
extern const std::string_view kShippedPublicKey;

// The configuration text the updater reads, for an endpoint and a key.
std::string configuration_text(std::string_view endpoint, std::string_view public_key);

}  // namespace nimbrel::desktop_updates
