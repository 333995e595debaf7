#include "reminders/heartbeat.hpp"

#include <chrono>
#include <random>
#include <utility>

#include "reminders/heartbeat_step.hpp"

namespace nimbrel::reminders {

common::Result<std::unique_ptr<common::Ticker>> start_heartbeat(desktop::App& app, std::shared_ptr<State> state,
                                                                NotificationsOn notifications_on,
                                                                std::function<void()> failed) {
  // A lock held while a tick unwound stays poisoned, so commands see the failure as "failed".
  return common::Ticker::start(
      "heartbeat", std::chrono::seconds(1),
      [&app, state = std::move(state), notifications_on = std::move(notifications_on),
       ids = std::mt19937(std::random_device{}())]() mutable {
        heartbeat_step(app, state->schedule, notifications_on, ids);
      },
      std::move(failed));
}

}  // namespace nimbrel::reminders
