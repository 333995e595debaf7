/*
 * Starts a dbus-daemon of the test's own, with a generated configuration inside its TempDir, and
 * keeps the address the daemon prints; the destructor stops and reaps it. The constructor writes
 * the configuration, spawns the daemon with its standard output on a pipe, then reads one line
 * from that pipe. If the spawn fails, or the pipe closes before a newline arrives, address_ stays
 * empty.
 */
#include "fakes/private_bus.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace nimbrel::testing {

PrivateBus::PrivateBus() {
  const std::string config = (dir_.path() / "bus.conf").string();
  // Session-type bus with EXTERNAL authentication, listening on a socket created in the temp
  // folder, and a default policy that lets any client send anywhere, eavesdrop and own any name.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <listen>unix:dir="
                        << dir_.path().string()
                        << "</listen>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n";
  const std::string config_argument = "--config-file=" + config;
  // --nofork keeps the daemon itself as the spawned child, so pid_ names the process to stop;
  // --print-address=1 writes the address to descriptor 1, which is the pipe read below.
  const char* argv[] = {"dbus-daemon", config_argument.c_str(), "--nofork", "--print-address=1", nullptr};
  int out = -1;
  // DO_NOT_REAP_CHILD leaves the exit status for the destructor's waitpid; only standard output
  // gets a pipe, and standard error is discarded.
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                                nullptr, &pid_, nullptr, &out, nullptr, nullptr)) {
    return;
  }
  // The daemon prints its address, one line, once it listens.
  char c = 0;
  std::string line;
  while (read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out);
  // A read that ends without a newline (the daemon exited early) leaves c other than '\n', so
  // address_ stays empty.
  if (c == '\n') address_ = line;
}

PrivateBus::~PrivateBus() {
  // A pid of 0 means no daemon was spawned.
  if (pid_ == 0) return;
  kill(pid_, SIGTERM);
  // Waiting for the exit reaps the child so it does not linger as a zombie before its pid is
  // closed.
  waitpid(pid_, nullptr, 0);
  g_spawn_close_pid(pid_);
}

}  // namespace nimbrel::testing
