/*
 * Opens the system and session buses, subscribes handlers for logind's sleep and session signals
 * and the screen savers' ActiveChanged, and keeps the opened connections in an Observers object.
 * All handlers share one heap copy of the caller's callback. The sleep delay is created over the
 * system bus before any subscription, so each PrepareForSleep reaches it before the will_sleep
 * event goes out. A bus that fails to open only leaves its own observers out, and the function
 * still succeeds.
 */
#include "session_events/workspace_observers.hpp"

#include <cstdio>

#include "session_events/bus_connection.hpp"
#include "session_events/login_session.hpp"
#include "session_events/sleep_delay.hpp"

namespace nimbrel::session_events {
namespace {

using Notify = std::shared_ptr<const std::function<void(WorkspaceEvent)>>;

// The bus name doubles as the interface name in the subscription, so one string serves as both
// sender and interface.
struct ScreenSaver {
  const char* name;  // the bus name, also the interface
  const char* path;
};
// Both names get a subscription, so a desktop that serves both may report screens_did_sleep twice
// for one change.
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

// Holding the BusConnection objects is what keeps the subscriptions. The delay is shared, so
// callers of sleep_delay may keep it after this object is gone.
class Observers final : public WorkspaceObservers {
 public:
  std::shared_ptr<SleepDelay> sleep_delay() const override { return delay; }

  std::unique_ptr<BusConnection> system_bus;
  std::unique_ptr<BusConnection> session_bus;
  std::shared_ptr<SleepDelay> delay;
};

// Returns void so that callers can write `return skip(...)` and leave in one step.
void skip(const char* observers, const std::string& reason) {
  std::fprintf(stderr, "workspace observers: %s left out: %s\n", observers, reason.c_str());
}

// Calls `notify` with `event` when the signal's single boolean argument is true.
BusConnection::Handler when_true(Notify notify, WorkspaceEvent event) {
  return [notify = std::move(notify), event](GVariant* parameters) {
    // A parameter tuple of any other type is ignored rather than read, so a malformed signal never
    // produces an event.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean value = FALSE;
    g_variant_get(parameters, "(b)", &value);
    if (value) (*notify)(event);
  };
}

// The delay learns of the sleep before `notify` starts the lock that ends with its release.
void observe_sleep(BusConnection& bus, const Notify& notify, std::shared_ptr<SleepDelay> delay) {
  bus.subscribe({kLogind, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1", nullptr},
                [notify, delay = std::move(delay)](GVariant* parameters) {
                  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
                  gboolean starting = FALSE;
                  g_variant_get(parameters, "(b)", &starting);
                  // Both values reach the delay, but only true is reported: at the wake-up,
                  // PrepareForSleep(false) lets the delay ask for its lock again and sends no
                  // event.
                  delay->sleeping(starting);
                  if (starting) (*notify)(WorkspaceEvent::will_sleep);
                });
}

void observe_screen_savers(BusConnection& bus, const Notify& notify) {
  for (const ScreenSaver& saver : kScreenSavers) {
    bus.subscribe({saver.name, saver.name, "ActiveChanged", saver.path, nullptr},
                  when_true(notify, WorkspaceEvent::screens_did_sleep));
  }
}

void observe_session(BusConnection& bus, const Notify& notify) {
  // On failure the error text is appended to the skip line, and neither session subscription is
  // made.
  auto session = find_login_session(bus.get());
  if (!session) return skip("the session observer", "no login session: " + session.error());
  const char* path = session->c_str();
  bus.subscribe({kLogind, "org.freedesktop.login1.Session", "Lock", path, nullptr},
                [notify](GVariant*) { (*notify)(WorkspaceEvent::session_did_resign); });
  // The application starts in an active session; only a change from active to inactive counts.
  bus.subscribe({kLogind, "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
                 "org.freedesktop.login1.Session"},
                [notify, active = true](GVariant* parameters) mutable {
                  // `active` lives in the mutable lambda, so it carries over from one signal to
                  // the next.
                  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
                  g_autoptr(GVariant) changed = g_variant_get_child_value(parameters, 1);
                  gboolean now = FALSE;
                  // A change that does not list Active leaves `active` as it was. Active going
                  // true then false fires once, a second false fires nothing, and a return to true
                  // rearms it.
                  if (!g_variant_lookup(changed, "Active", "b", &now)) return;
                  const bool resigned = active && !now;
                  active = now;
                  if (resigned) (*notify)(WorkspaceEvent::session_did_resign);
                });
}

}  // namespace

common::Result<std::unique_ptr<WorkspaceObservers>> observe_workspace(
    const desktop::Lifecycle& lifecycle, std::function<void(WorkspaceEvent)> on_event) {
  if (!lifecycle.on_main_thread()) return common::fail(std::string(kRequiresMainThread));
  // Shared once, so each handler copies a pointer, not the function.
  auto notify = std::make_shared<const std::function<void(WorkspaceEvent)>>(std::move(on_event));
  auto observers = std::make_unique<Observers>();
  // A handler failure on either bus is reported through the same callback as observer_failed.
  const BusConnection::Failure failed = [notify] { (*notify)(WorkspaceEvent::observer_failed); };

  if (auto bus = BusConnection::open(G_BUS_TYPE_SYSTEM, failed)) {
    observers->delay = SleepDelay::create((*bus)->get());
    observe_sleep(**bus, notify, observers->delay);
    observe_session(**bus, notify);
    (*bus)->settle();
    // The connection is moved in only after all of its subscriptions are made.
    observers->system_bus = std::move(*bus);
  } else {
    skip("the sleep and session observers", "no system bus: " + bus.error());
  }

  if (auto bus = BusConnection::open(G_BUS_TYPE_SESSION, failed)) {
    observe_screen_savers(**bus, notify);
    (*bus)->settle();
    observers->session_bus = std::move(*bus);
  } else {
    skip("the screen saver observer", "no session bus: " + bus.error());
  }
  // This succeeds even with neither bus open; sleep_delay() then returns null.
  return std::unique_ptr<WorkspaceObservers>(std::move(observers));
}

}  // namespace nimbrel::session_events
