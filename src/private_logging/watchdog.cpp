/*
 * Runs the tracker's once-a-second watchdog. Under the tracker's lock it records the clock
 * readings, and on a jump while a lease is held it locks the vault, reports the closed session,
 * advances the generation and notifies every page.
 */
#include "private_logging/watchdog.hpp"

#include <chrono>
#include <utility>

#include "logging_service/tracker_session.hpp"
#include "private_logging/invalidate.hpp"
#include "private_logging/session_watch.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

void watchdog_tick(desktop::App& app, ls::PrivateLogging& tracker) {
  auto guard = tracker.state.lock();
  // A failed lock or an absent vault skips the tick, including its readings.
  if (!guard || !**guard) return;
  ls::VaultState& vault = ***guard;
  const ls::Uptime uptime = std::chrono::milliseconds(app.system.uptime_ms());
  const bool jumped = ls::take_tick(vault, app.system.now_ms(), uptime);
  if (!jumped || !vault.lease) return;
  (void)ls::lock_vault(vault);
  report_session(app.states.get<SessionWatch>().get(), vault);
  // The increment follows the lock, so requests accepted under the old generation answer "locked"
  // rather than acting on the locked vault.
  tracker.generation.fetch_add(1);
  app.events.emit_all(kInvalidatedEvent, nullptr);  // posted to the main loop, so safe under the lock
}

common::Result<std::unique_ptr<common::Ticker>> start_watchdog(desktop::App& app,
                                                               std::shared_ptr<ls::PrivateLogging> tracker) {
  // The tick owns a shared reference to the tracker, but `app` is captured by reference and must
  // outlive the ticker.
  return common::Ticker::start(
      "tracker watchdog", std::chrono::seconds(1), [&app, tracker = std::move(tracker)] { watchdog_tick(app, *tracker); },
      [&app] { invalidate_private_logging(app); });
}

}  // namespace nimbrel::private_logging
