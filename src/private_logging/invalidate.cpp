#include "private_logging/invalidate.hpp"

#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_session.hpp"
#include "private_logging/session_watch.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

namespace {

// Writes the new epoch unless a newer invalidation came first, then tells the watch (with the
// tracker's lock still held, so only once the key is gone). A poisoned lock still loses its
// session; an unavailable tracker has none.
void lock_if_current(const std::shared_ptr<ls::PrivateLogging>& tracker, std::uint64_t generation,
                     const std::shared_ptr<const SessionWatch>& watch) {
  try {
    auto guard = tracker->state.lock();
    if (tracker->generation.load() != generation) return;
    if (!guard) return discard_session(*tracker, watch.get());
    if (!**guard) return;
    (void)ls::lock_vault(***guard);
    report_session(watch.get(), ***guard);
  } catch (...) {
    // The lock stays poisoned; requests answer "failed" from now on.
    discard_session(*tracker, watch.get());
  }
}

}  // namespace

void invalidate_private_logging(desktop::App& app) {
  auto tracker = app.states.get<ls::PrivateLogging>();
  if (!tracker) return;
  const std::uint64_t generation = tracker->generation.fetch_add(1) + 1;
  app.events.emit_all(kInvalidatedEvent, nullptr);
  try {
    std::thread(lock_if_current, std::move(tracker), generation, app.states.get<SessionWatch>()).detach();
  } catch (const std::system_error&) {
    std::abort();  // a lock that cannot be applied must not pass silently
  }
}

}  // namespace nimbrel::private_logging
