/*
 * Runs the desktop update flow with its production hooks: the linked configuration, the network
 * fetch, tracker invalidation as the lock step, and installation over the running bundle.
 */
#include "lib/update_command.hpp"

#include "desktop_updates/configuration.hpp"
#include "desktop_updates/flow.hpp"
#include "desktop_updates/http_fetch.hpp"
#include "desktop_updates/install.hpp"
#include "private_logging/invalidate.hpp"

namespace nimbrel::lib {

desktop::Answer desktop_update(desktop::App& app, const desktop::Invoke& call) {
  const desktop_updates::UpdateHooks hooks{
      .configuration = desktop_updates::update_configuration(),
      .fetch = desktop_updates::fetch,
      .lock_tracker = [&app] { private_logging::invalidate_private_logging(app); },
      .install = desktop_updates::install_over_running_bundle,
  };
  return desktop_updates::run_desktop_update(app, call, hooks);
}

}  // namespace nimbrel::lib
