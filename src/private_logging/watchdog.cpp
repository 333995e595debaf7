#include "private_logging/watchdog.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "logging_service/tracker_session.hpp"
#include "private_logging/invalidate.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

void watchdog_tick(desktop::App& app, ls::PrivateLogging& tracker) {
  auto guard = tracker.state.lock();
  if (!guard || !**guard) return;
  ls::VaultState& vault = ***guard;
  const ls::Uptime uptime = std::chrono::milliseconds(app.system.uptime_ms());
  const bool jumped = ls::take_tick(vault, app.system.now_ms(), uptime);
  if (!jumped || !vault.lease) return;
  (void)ls::lock_vault(vault);
  tracker.generation.fetch_add(1);
  app.events.emit_all(kInvalidatedEvent, nullptr);  // posted to the main loop, so safe under the lock
}

common::Result<std::unique_ptr<Watchdog>> Watchdog::start(desktop::App& app,
                                                         std::shared_ptr<ls::PrivateLogging> tracker) {
  std::unique_ptr<Watchdog> watchdog(new Watchdog());
  try {
    watchdog->thread_ = std::thread([self = watchdog.get(), &app, tracker = std::move(tracker)] { self->run(app, tracker); });
  } catch (const std::system_error& error) {
    return common::fail(std::string(error.what()));
  }
  return watchdog;
}

Watchdog::~Watchdog() { stop(); }

void Watchdog::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Watchdog::run(desktop::App& app, const std::shared_ptr<ls::PrivateLogging>& tracker) {
  try {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // A full second each time, however often the wait wakes early.
        if (wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) return;
      }
      watchdog_tick(app, *tracker);
    }
  } catch (...) {
    // A broken invariant ends this thread only; the tracker's lock stays poisoned.
  }
}

}  // namespace nimbrel::private_logging
