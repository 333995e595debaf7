/*
 * Posts closures to the default main context as one-shot idle sources, and refuses posts after the
 * loop has ended. on_main_thread compares the kernel thread id with the process id, which are
 * equal only on the initial thread.
 */
#include "desktop/gtk/main_loop.hpp"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace nimbrel::desktop::gtk {
namespace {

std::atomic<bool> loop_ended{false};

}  // namespace

bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

void mark_main_loop_ended() { loop_ended.store(true); }

bool post_to_main(std::function<void()> fn) {
  if (loop_ended.load()) return false;
  // An idle source, unlike g_main_context_invoke, never runs inline on the owning thread.
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Each closure runs once; the destroy notify then deletes its heap copy.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  return true;
}

}  // namespace nimbrel::desktop::gtk
