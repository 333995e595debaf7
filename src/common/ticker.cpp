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
    ticker->thread_ = std::thread([self = ticker.get(), name = std::move(name), period, tick = std::move(tick),
                                   failed = std::move(failed)]() noexcept { self->run(name, period, tick, failed); });
  } catch (const std::system_error& error) {
    return fail(std::string(error.what()));
  }
  return ticker;
}

Ticker::~Ticker() { stop(); }

void Ticker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Ticker::run(const std::string& name, std::chrono::milliseconds period, const std::function<void()>& tick,
                 const std::function<void()>& failed) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, period, [this] { return stopping_; })) return;
    }
    if (!tick_once(name, tick) && failed) failed();
  }
}

}  // namespace nimbrel::common
