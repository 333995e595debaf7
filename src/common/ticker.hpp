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
  // Stops the thread as stop() does.
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Ends the thread after its current tick; safe to call more than once. From any other thread it
  // waits for the thread to end. From the ticker's own tick (or `failed`), which may even release
  // the ticker, it cannot wait for itself: the thread is detached and ends once that call returns,
  // with no further tick.
  void stop();

 private:
  // What the thread shares with the ticker; the thread keeps it alive, so it outlives a ticker
  // released from inside a tick.
  struct Control {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
  };

  Ticker() = default;
  static void run(Control& control, const std::string& name, std::chrono::milliseconds period,
                  const std::function<void()>& tick, const std::function<void()>& failed);

  std::shared_ptr<Control> control_ = std::make_shared<Control>();
  std::thread thread_;
};

}  // namespace nimbrel::common
