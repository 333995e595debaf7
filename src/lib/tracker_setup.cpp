/*
 * Opens the tracker's vault and starts, and later stops, the guards that invalidate it.
 * open_tracker seeds the vault with a fresh database, a system random source and both clock
 * readings. start_tracker_guards builds TrackerGuards step by step, ends the process through fatal
 * when any step fails, and registers the guards as managed state only at the end.
 * stop_tracker_guards, the exit hook, stops each part it finds.
 */
#include "lib/tracker_setup.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "common/crypto/random.hpp"
#include "lib/fatal.hpp"
#include "logging_service/vault.hpp"
#include "private_logging/invalidate.hpp"
#include "private_logging/session_watch.hpp"
#include "private_logging/watchdog.hpp"

namespace nimbrel::lib {

namespace ls = logging_service;

std::optional<ls::VaultState> open_tracker(desktop::App& app) {
  // Any other identifier returns empty before the data folder is even looked up.
  if (app.context.identity.identifier != "app.nimbrel.desktop") return std::nullopt;
  auto folder = app.system.app_data_dir();
  if (!folder) return std::nullopt;
  auto random = common::crypto::system_random();
  auto database = ls::open_vault_database(*folder, random);
  if (!database) return std::nullopt;
  ls::VaultState vault;
  // The random source that opened the database is then kept in the vault.
  vault.database = std::move(database).value();
  vault.random = std::move(random);
  vault.last_tick_uptime = std::chrono::milliseconds(app.system.uptime_ms());
  vault.last_tick_wall_ms = app.system.now_ms();
  return vault;
}

void start_tracker_guards(desktop::App& app, reminders::NotificationsOn notifications_on) {
  auto guards = std::make_shared<TrackerGuards>();
  // Captures the app by reference; every observer event and the heartbeat's invalidate callback
  // call it.
  const auto invalidate = [&app] { private_logging::invalidate_private_logging(app); };
  auto observers =
      session_events::observe_workspace(app.lifecycle, [invalidate](session_events::WorkspaceEvent) { invalidate(); });
  if (!observers) fatal(observers.error());
  guards->observers = std::move(observers).value();
  // When the observers offer no sleep delay, no session watch is registered.
  if (auto delay = guards->observers->sleep_delay()) {
    // Opening a session holds the delay; closing it releases the delay.
    app.states.manage(std::make_shared<private_logging::SessionWatch>(private_logging::SessionWatch{
        .changed = [delay](bool open) { open ? delay->hold() : delay->release(); }}));
  }

  // This relies on PrivateLogging being registered, which build_shell does before setup calls this
  // function.
  auto watchdog = private_logging::start_watchdog(app, app.states.get<ls::PrivateLogging>());
  if (!watchdog) fatal("failed to spawn thread");
  guards->watchdog = std::move(watchdog).value();
  auto heartbeat =
      reminders::start_heartbeat(app, app.states.get<reminders::State>(), std::move(notifications_on), invalidate);
  if (!heartbeat) fatal("failed to spawn thread");
  guards->heartbeat = std::move(heartbeat).value();
  // The guards are registered only after every part has started; a fatal stop before this point
  // leaves nothing for the exit hook.
  app.states.manage(std::move(guards));
}

void stop_tracker_guards(desktop::App& app) {
  auto guards = app.states.get<TrackerGuards>();
  if (!guards) return;
  // Stops the heartbeat first, then the watchdog, then the observers; a missing part is skipped.
  if (guards->heartbeat) guards->heartbeat->stop();
  if (guards->watchdog) guards->watchdog->stop();
  guards->observers.reset();
}

}  // namespace nimbrel::lib
