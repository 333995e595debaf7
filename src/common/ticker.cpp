/*
 * Runs a callback on its own thread at a fixed period. A Control block is shared between the
 * Ticker and the thread, so stop() can signal the thread and the thread can outlive the Ticker's
 * release.
 */
#include "common/ticker.hpp"

#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

namespace nimbrel::common {
namespace {

// The one line a failed tick leaves; `failed` then runs, outside any catch.
bool tick_once(const std::string& name, const std::function<void()>& tick) {
  try {
    tick();
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: a tick failed: %s\n", name.c_str(), error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: a tick failed with an unknown exception\n", name.c_str());
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<Ticker>> Ticker::start(std::string name, std::chrono::milliseconds period,
                                              std::function<void()> tick, std::function<void()> failed) {
  std::unique_ptr<Ticker> ticker(new Ticker());
  try {
    // The lambda holds its own shared_ptr to Control and owns name, tick and failed, so the thread
    // never touches the Ticker; noexcept turns an exception from failed into std::terminate.
    ticker->thread_ = std::thread([control = ticker->control_, name = std::move(name), period, tick = std::move(tick),
                                   failed = std::move(failed)]() noexcept { run(*control, name, period, tick, failed); });
  } catch (const std::system_error& error) {
    return fail(std::string(error.what()));
  }
  return ticker;
}

Ticker::~Ticker() { stop(); }

void Ticker::stop() {
  {
    std::lock_guard lock(control_->mutex);
    control_->stopping = true;
  }
  control_->wake.notify_all();
  if (!thread_.joinable()) return;
  // Joining its own thread would throw, so a stop from inside a tick detaches the thread instead.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void Ticker::run(Control& control, const std::string& name, std::chrono::milliseconds period,
                 const std::function<void()>& tick, const std::function<void()>& failed) {
  for (;;) {
    {
      std::unique_lock lock(control.mutex);
      // The predicate is checked before any wait, so a stop requested during a tick returns here
      // without another tick.
      if (control.wake.wait_for(lock, period, [&control] { return control.stopping; })) return;
    }
    if (!tick_once(name, tick) && failed) failed();
  }
}

}  // namespace nimbrel::common
