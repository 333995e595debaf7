#include "lib/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "lib/context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/fatal.hpp"
#include "lib/handlers.hpp"
#include "lib/navigation.hpp"
#include "lib/setup.hpp"
#include "lib/tracker_setup.hpp"

namespace nimbrel::lib {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr int kContextFailedStatus = 101;
constexpr int kStartFailedStatus = 1;

void* build_context(void* slot) {
  try {
    static_cast<std::optional<desktop::Context>*>(slot)->emplace(make_context());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "failed to create the generated context: %s\n", error.what());
    std::exit(kContextFailedStatus);
  }
  return nullptr;
}

// The context is built on its own thread with a large stack, then moved to the main thread.
desktop::Context make_context_on_thread() {
  std::optional<desktop::Context> context;
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kContextStack) != 0 ||
      pthread_create(&thread, &attributes, build_context, &context) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  if (pthread_join(thread, nullptr) != 0) fatal("failed to join the context thread");
  return std::move(*context);
}

}  // namespace

void configure(desktop::Framework& framework, const desktop::AssetOrigins& origins) {
  framework.add_plugin(desktop::SingleInstancePlugin{.on_second_instance = on_second_instance});
  framework.add_plugin(desktop::NavigationPlugin{
      .name = "local-navigation",
      .allow_navigation = [origins](std::string_view url) { return allow_navigation(origins, url); },
  });
  framework.add_plugin(desktop::NotificationPlugin{.on_activate = on_notification_activated, .default_action = "Open clock"});
  framework.add_plugin(desktop::OpenerPlugin{});
  framework.add_plugin(desktop::AutostartPlugin{});
  framework.add_plugin(desktop::UpdaterPlugin{});

  framework.set_invoke_handler(invoke_handler);
  framework.set_setup_hook(setup);
  framework.set_page_load_handler(on_page_load);
  framework.set_window_event_handler(on_window_event);
  framework.set_exit_hook(stop_tracker_guards);
  framework.set_quit_shortcut_handler([](desktop::App& app) { on_tray_menu_event(app, "quit"); });
}

void run(desktop::Framework& framework) {
  desktop::Context context = make_context_on_thread();
  configure(framework, context.origins);

  if (auto built = framework.build(std::move(context)); !built) {
    // A start that cannot go on (no display, a refused switch, no tray) is no broken invariant:
    // one line and a failure status, no abort. Threads the setup hook may have started are not
    // waited for, so nothing is torn down under them.
    std::fprintf(stderr, "application could not start: %s\n", built.error().c_str());
    std::fflush(nullptr);
    std::_Exit(kStartFailedStatus);
  }
  const int status = framework.run_event_loop();
  // The exit hook has stopped our own threads; a pool worker or a lock thread may still be inside
  // a request (a key derivation, a download), and waiting for it could hold the quit for as long.
  // So the process ends as an immediate exit does, without running static destructors or atexit
  // handlers under that request: what it writes is a SQLite transaction or an atomic file
  // replacement, each whole on disk or not at all, as after a kill. Only the C library's buffers
  // need writing out.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace nimbrel::lib
