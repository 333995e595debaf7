/*
 * Implements the Lifecycle port over one GMainLoop. Exit and restart requests record a status or
 * target and post a quit to the loop, and run() blocks until that quit arrives. Once it does,
 * run() refuses further posts and runs the cleanup, which exit_now also runs before ending the
 * process at once.
 */
#include "desktop/gtk/lifecycle.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {

GtkLifecycle::GtkLifecycle(std::function<void()> cleanup)
    : loop_(g_main_loop_new(nullptr, FALSE)), cleanup_(std::move(cleanup)) {}

GtkLifecycle::~GtkLifecycle() { g_clear_pointer(&loop_, g_main_loop_unref); }

bool GtkLifecycle::request_exit(int status) {
  status_.store(status);
  // Posted even from the main thread, so the caller's handler finishes first.
  return post_to_main([loop = loop_] { g_main_loop_quit(loop); });
}

void GtkLifecycle::exit_now(int status) {
  clean_up_once();
  std::fflush(nullptr);
  // Other threads may hold locks that static destructors would wait for.
  _exit(status);
}

bool GtkLifecycle::request_restart(const std::filesystem::path& executable) {
  {
    std::lock_guard lock(restart_mutex_);
    // Stored before the exit is posted, so restart_target already sees it when run returns.
    restart_ = executable;
  }
  return request_exit(0);
}

std::optional<std::filesystem::path> GtkLifecycle::restart_target() {
  std::lock_guard lock(restart_mutex_);
  return restart_;
}

bool GtkLifecycle::on_main_thread() const { return gtk::on_main_thread(); }

int GtkLifecycle::run() {
  g_main_loop_run(loop_);
  mark_main_loop_ended();
  clean_up_once();
  // Zero unless an exit request stored another status; the last request before the quit wins.
  return status_.load();
}

void GtkLifecycle::clean_up_once() {
  // The exchange lets only the first of run and exit_now invoke the cleanup.
  if (!cleaned_.exchange(true) && cleanup_) cleanup_();
}

}  // namespace nimbrel::desktop::gtk
