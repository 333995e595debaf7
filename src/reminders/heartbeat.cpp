#include "reminders/heartbeat.hpp"

#include <chrono>
#include <functional>
#include <random>
#include <system_error>
#include <thread>

#include "lib/state.hpp"
#include "reminders/heartbeat_step.hpp"

namespace nimbrel::reminders {
namespace {

void run(desktop::App& app) {
  try {
    std::mt19937 ids(std::random_device{}());
    for (;;) {
      // sleep_for resumes after a signal with the time that is left.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      // Registered before the thread starts; without it there is nothing to tick.
      auto state = app.states.get<lib::State>();
      if (!state) return;
      heartbeat_step(app, *state, ids);
    }
  } catch (...) {
    // A broken invariant ends this thread only; a lock held while it unwound stays poisoned, so
    // commands see the failure as "failed".
  }
}

}  // namespace

bool start_heartbeat(desktop::App& app) {
  try {
    std::thread(run, std::ref(app)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace nimbrel::reminders
