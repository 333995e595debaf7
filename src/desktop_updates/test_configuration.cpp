// The update configuration of test builds (the harness and the tests): the build's values unless
// the environment names a loopback server, its CA file and the key its packages are signed with.
// Never linked into the application.
#include <cstdlib>

#include "desktop_updates/configuration_values.hpp"

namespace nimbrel::desktop_updates {
namespace {

std::string_view environment_or(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : fallback;
}

}  // namespace

UpdateConfiguration update_configuration() {
  return {.text = configuration_text(environment_or("NIMBREL_TEST_UPDATE_ENDPOINT", kShippedEndpoint),
                                     environment_or("NIMBREL_TEST_UPDATE_PUBLIC_KEY", kShippedPublicKey)),
          .ca_file = std::string(environment_or("NIMBREL_TEST_UPDATE_CA_FILE", ""))};
}

}  // namespace nimbrel::desktop_updates
