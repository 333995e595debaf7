/*
 * Implements the notifier, opener and autostart ports so that every call returns a failure naming
 * the plug-in that is not registered. Callers get an error result instead of a missing object.
 */
#pragma once
// Stand-ins for the facilities whose plug-in was not registered: every call fails plainly.
#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

class UnregisteredNotifier final : public Notifier {
 public:
  Status notify(const Notification&) override { return common::fail("notification plug-in not registered"); }
};

class UnregisteredOpener final : public Opener {
 public:
  Status open_url(std::string_view) override { return common::fail("opener plug-in not registered"); }
};

class UnregisteredAutostart final : public Autostart {
 public:
  // This fails rather than answering false, so an absent plug-in never reads as autostart being
  // disabled.
  Result<bool> is_enabled() override { return common::fail("autostart plug-in not registered"); }
  Status enable() override { return common::fail("autostart plug-in not registered"); }
  Status disable() override { return common::fail("autostart plug-in not registered"); }
};

}  // namespace nimbrel::desktop::gtk
