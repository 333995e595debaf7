#pragma once
// The tracker's watchdog: once a second it compares the clocks with their last readings and
// locks an unlocked tracker when they jumped (the computer slept, or the wall clock was set).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/result.hpp"
#include "desktop/app.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::private_logging {

// One tick: stores the readings as the last tick and, while a lease is held and the clocks
// jumped, locks the vault, advances the generation and tells the pages. A poisoned lock or an
// unavailable tracker skips the tick.
void watchdog_tick(desktop::App& app, logging_service::PrivateLogging& tracker);

// The running watchdog thread; destroying it stops the thread and waits for it.
class Watchdog {
 public:
  // Fails when the thread cannot be started.
  static common::Result<std::unique_ptr<Watchdog>> start(desktop::App& app,
                                                        std::shared_ptr<logging_service::PrivateLogging> tracker);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Ends the thread after its current tick; safe to call more than once.
  void stop();

 private:
  Watchdog() = default;
  void run(desktop::App& app, const std::shared_ptr<logging_service::PrivateLogging>& tracker);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace nimbrel::private_logging
