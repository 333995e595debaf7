#pragma once
// What commands, handlers and threads reach the application through: the context, the managed
// states and the platform ports. The desktop layer owns it for the whole run.
#include "common/managed_state.hpp"
#include "common/task_pool.hpp"
#include "desktop/context.hpp"
#include "desktop/ports.hpp"

namespace nimbrel::desktop {

struct App {
  const Context& context;
  common::ManagedStates& states;
  common::TaskPool& tasks;
  Windows& windows;
  Events& events;
  Lifecycle& lifecycle;
  Notifier& notifier;
  Opener& opener;
  Autostart& autostart;
  System& system;
  Tray& tray;
  FileDialogs& dialogs;
};

}  // namespace nimbrel::desktop
