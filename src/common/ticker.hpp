#pragma once
// A thread of our own that does one thing at a fixed period until it is stopped: the tracker's
// watchdog and the reminders' heartbeat. A tick that throws does not end the thread silently.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/result.hpp"

namespace nimbrel::common {

class Ticker {
 public:
  // Calls `tick` once per `period` (a full period each time, however often the wait wakes early).
  // A tick that throws is reported with one line on standard error, which names the ticker, and
  // then `failed` runs; the next tick comes a period later. An exception from `failed` ends the
  // process. Fails when the thread cannot be started.
  static Result<std::unique_ptr<Ticker>> start(std::string name, std::chrono::milliseconds period,
                                               std::function<void()> tick, std::function<void()> failed);
  // Stops the thread and waits for it.
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Ends the thread after its current tick and waits for it; safe to call more than once.
  void stop();

 private:
  Ticker() = default;
  void run(const std::string& name, std::chrono::milliseconds period, const std::function<void()>& tick,
           const std::function<void()>& failed);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace nimbrel::common
