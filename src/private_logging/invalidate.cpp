#include "private_logging/invalidate.hpp"

#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_session.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

namespace {

// Writes the new epoch unless a newer invalidation came first. A poisoned lock or an unavailable
// tracker skips the work.
void lock_if_current(const std::shared_ptr<ls::PrivateLogging>& tracker, std::uint64_t generation) {
  try {
    auto guard = tracker->state.lock();
    if (!guard || !**guard) return;
    if (tracker->generation.load() != generation) return;
    (void)ls::lock_vault(***guard);
  } catch (...) {
    // The lock stays poisoned; requests answer "failed" from now on.
  }
}

}  // namespace

void invalidate_private_logging(desktop::App& app) {
  auto tracker = app.states.get<ls::PrivateLogging>();
  if (!tracker) return;
  const std::uint64_t generation = tracker->generation.fetch_add(1) + 1;
  app.events.emit_all(kInvalidatedEvent, nullptr);
  try {
    std::thread(lock_if_current, std::move(tracker), generation).detach();
  } catch (const std::system_error&) {
    std::abort();  // a lock that cannot be applied must not pass silently
  }
}

}  // namespace nimbrel::private_logging
