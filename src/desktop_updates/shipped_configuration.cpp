// The application's update configuration: the build's server over HTTPS, the system's CAs.
// Nothing at run time can point it elsewhere.
#include "desktop_updates/configuration_values.hpp"

namespace nimbrel::desktop_updates {

UpdateConfiguration update_configuration() {
  return {.text = configuration_text(kShippedEndpoint, kShippedPublicKey), .ca_file = {}};
}

}  // namespace nimbrel::desktop_updates
