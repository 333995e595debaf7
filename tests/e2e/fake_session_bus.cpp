// logind on a private system bus of its own and a screen saver on the session bus, for the
// end-to-end tests. Prints "ready <system bus address>" once both own their names, then reads one
// command a line and answers "sent <command>" once the bus has routed the signal:
//   sleep        the computer goes to sleep (PrepareForSleep(true))
//   screensaver  the screens go to sleep (ActiveChanged(true))
//   lock         the login session is locked (its Lock signal)
//   inactive     the login session turns inactive (its Active property turns false)
//   wake         the computer woke up (PrepareForSleep(false))
// and answers "inhibitors <held> <what it saw>" to "inhibitors": the number of logind inhibitors
// held now, then what the fake logind saw of them, in order, joined by "," (see InhibitorLog).
// The session is "c2": the application finds it through XDG_SESSION_ID=c2. At the end of input the
// program stops, and its bus with it.
#include <gio/gio.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "fakes/bus_peer.hpp"
#include "fakes/private_bus.hpp"

namespace {

using nimbrel::testing::BusPeer;
using nimbrel::testing::FakeLogind;
using nimbrel::testing::kSessionPath;
using nimbrel::testing::PrivateBus;

int fail(const std::string& why) {
  std::cerr << "fake session bus: " << why << '\n';
  return EXIT_FAILURE;
}

GVariant* inactive() {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "Active", g_variant_new_boolean(FALSE));
  return g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr);
}

}  // namespace

int main() {
  const char* session_address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session_address == nullptr) return fail("DBUS_SESSION_BUS_ADDRESS is not set");
  PrivateBus system_bus;
  if (system_bus.address().empty()) return fail("dbus-daemon did not start");
  BusPeer logind(system_bus.address(), {"org.freedesktop.login1"}, FakeLogind{});
  if (!logind.failure().empty()) return fail("logind: " + logind.failure());
  BusPeer screen_saver(session_address, {"org.freedesktop.ScreenSaver"});
  if (!screen_saver.failure().empty()) return fail("screen saver: " + screen_saver.failure());

  const std::map<std::string, std::function<void()>> commands = {
      {"sleep",
       [&] {
         logind.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                     g_variant_new("(b)", TRUE));
       }},
      {"screensaver",
       [&] {
         screen_saver.emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                           g_variant_new("(b)", TRUE));
       }},
      {"wake",
       [&] {
         logind.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                     g_variant_new("(b)", FALSE));
       }},
      {"lock", [&] { logind.emit(kSessionPath, "org.freedesktop.login1.Session", "Lock", g_variant_new("()")); }},
      {"inactive",
       [&] { logind.emit(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", inactive()); }},
  };
  std::cout << "ready " << system_bus.address() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "inhibitors") {
      const auto seen = logind.inhibitors();
      std::string entries;
      for (const auto& entry : seen.entries) entries += (entries.empty() ? "" : ",") + entry;
      std::cout << "inhibitors " << seen.held << " " << entries << std::endl;
      continue;
    }
    const auto command = commands.find(line);
    if (command == commands.end()) {
      std::cout << "unknown " << line << std::endl;
      continue;
    }
    command->second();
    std::cout << "sent " << line << std::endl;
  }
  return EXIT_SUCCESS;
}
