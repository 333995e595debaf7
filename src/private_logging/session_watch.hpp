#pragma once
// Who wants to know while the tracker may hold a key (logind's sleep delay, wired by the
// application): registered as a managed state before any command can arrive.
#include <functional>

#include "desktop/app.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::private_logging {

struct SessionWatch {
  // true: a request that opens a session (enroll, unlock) was accepted, or a session is open;
  // false: the tracker was locked and no session is left. Never blocks.
  std::function<void(bool open)> changed;
};

// Tells the watch whether `vault` has a session; called with the tracker's lock held, so the
// calls arrive in the order of the changes. Does nothing without a watch.
void report_session(const SessionWatch* watch, const logging_service::VaultState& vault);

// Drops the session, its lease and a pending restore from a tracker whose lock is poisoned, and
// reports that to the watch: the key goes even when the tracker can no longer be used.
void discard_session(logging_service::PrivateLogging& tracker, const SessionWatch* watch);

}  // namespace nimbrel::private_logging
