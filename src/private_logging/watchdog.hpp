#pragma once
// The tracker's watchdog: once a second it compares the clocks with their last readings and
// locks an unlocked tracker when they jumped (the computer slept, or the wall clock was set).
#include <memory>

#include "common/result.hpp"
#include "common/ticker.hpp"
#include "desktop/app.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::private_logging {

// One tick: stores the readings as the last tick and, while a lease is held and the clocks
// jumped, locks the vault, tells the session watch, advances the generation and tells the pages.
// A poisoned lock or an unavailable tracker skips the tick.
void watchdog_tick(desktop::App& app, logging_service::PrivateLogging& tracker);

// Starts the watchdog thread, which stops when the ticker is destroyed. A tick that throws is
// reported on standard error and invalidates the tracker; the next tick comes a second later.
// Fails when the thread cannot be started.
common::Result<std::unique_ptr<common::Ticker>> start_watchdog(desktop::App& app,
                                                               std::shared_ptr<logging_service::PrivateLogging> tracker);

}  // namespace nimbrel::private_logging
