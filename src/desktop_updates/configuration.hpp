#pragma once
// Where updates come from: the updater settings embedded in the executable, read afresh by every
// operation, as the framework's updater would read its configuration.
#include <string>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

struct UpdateConfiguration {
  // {"plugins":{"updater":{"pubkey":...,"endpoints":[...],"requireSignedVersion":true}}}
  std::string text;
  std::string ca_file;  // empty: the system's trust store
};

// Defined by the configuration library the executable links: the application's embeds the
// update server of the build (packaging/update-server.json) and trusts the system's CAs; the
// one for tests may point at a loopback server.
UpdateConfiguration update_configuration();

struct UpdateSettings {
  std::string endpoint;
  std::string public_key;  // Base64 of the minisign public-key file
  std::string ca_file;
};

// The endpoint is the first of "endpoints" and must be an HTTPS URL; the key must be a text.
// Anything else answers configuration.
common::Result<UpdateSettings, common::Code> read_update_settings(const UpdateConfiguration& configuration);

}  // namespace nimbrel::desktop_updates
