#pragma once
// Tells the application when the computer is about to sleep, when its screens went to sleep and
// when the user's session was switched away or locked, so the tracker can lock itself.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "desktop/ports.hpp"
#include "session_events/sleep_delay.hpp"

namespace nimbrel::session_events {

// `observer_failed`: a signal handler threw (one line on standard error says which); the
// observers go on, and the caller locks as for any other event.
enum class WorkspaceEvent { will_sleep, screens_did_sleep, session_did_resign, observer_failed };

inline constexpr std::string_view kRequiresMainThread = "Workspace observers require the main thread";

// The subscriptions; destroying it ends them.
class WorkspaceObservers {
 public:
  virtual ~WorkspaceObservers() = default;
  // logind's sleep delay lock over the system bus; null without a system bus. It may outlive
  // the observers, which then no longer tell it of sleeps.
  virtual std::shared_ptr<SleepDelay> sleep_delay() const = 0;
};

// Subscribes to logind's PrepareForSleep (system bus; true is the event, and both values reach the
// sleep delay), the screen saver's ActiveChanged(true) (session bus, freedesktop and GNOME names),
// and the caller's logind session: its Lock signal and its Active property turning false.
// `on_event` runs in the main context of the caller. A missing bus or login session leaves that
// observer out with one line on standard error. Called off the main thread, it subscribes nothing
// and answers `kRequiresMainThread`, which the caller treats as a fatal stop.
common::Result<std::unique_ptr<WorkspaceObservers>> observe_workspace(
    const desktop::Lifecycle& lifecycle, std::function<void(WorkspaceEvent)> on_event);

}  // namespace nimbrel::session_events
