#include "reminders/heartbeat.hpp"

#include <chrono>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "reminders/heartbeat_step.hpp"

namespace nimbrel::reminders {
namespace {

void run(desktop::App& app, const std::shared_ptr<State>& state, const NotificationsOn& notifications_on) {
  try {
    std::mt19937 ids(std::random_device{}());
    for (;;) {
      // sleep_for resumes after a signal with the time that is left.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      heartbeat_step(app, state->schedule, notifications_on, ids);
    }
  } catch (...) {
    // A broken invariant ends this thread only; a lock held while it unwound stays poisoned, so
    // commands see the failure as "failed".
  }
}

}  // namespace

bool start_heartbeat(desktop::App& app, std::shared_ptr<State> state, NotificationsOn notifications_on) {
  try {
    std::thread(run, std::ref(app), std::move(state), std::move(notifications_on)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace nimbrel::reminders
