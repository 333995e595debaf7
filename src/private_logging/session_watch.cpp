/*
 * Forwards session changes to an optional watch and, for a poisoned tracker, wipes the vault's
 * pending restore, lease and session before reporting it closed.
 */
#include "private_logging/session_watch.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

void report_session(const SessionWatch* watch, const ls::VaultState& vault) {
  if (watch != nullptr && watch->changed) watch->changed(vault.session.has_value());
}

void discard_session(ls::PrivateLogging& tracker, const SessionWatch* watch) {
  tracker.state.discard([watch](std::optional<ls::VaultState>& vault) {
    if (!vault) return;
    vault->pending_restore.reset();
    vault->lease.reset();
    vault->session.reset();
    report_session(watch, *vault);
  });
}

}  // namespace nimbrel::private_logging
