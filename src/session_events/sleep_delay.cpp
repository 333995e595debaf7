/*
 * Keeps a logind delay inhibitor for sleep while one is wanted. hold and release set the wish, and
 * sleeping reports when a sleep starts and ends. ask_if_needed sends at most one asynchronous
 * Inhibit call at a time, and its answer arrives in take, which keeps or closes the descriptor.
 * All state is guarded by mutex_.
 */
#include "session_events/sleep_delay.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "session_events/login_session.hpp"

namespace nimbrel::session_events {
namespace {

constexpr int kCallTimeoutMs = 5000;

}  // namespace

// The object must be owned by a shared_ptr because ask_if_needed calls shared_from_this, so the
// constructor is private.
std::shared_ptr<SleepDelay> SleepDelay::create(GDBusConnection* system_bus) {
  return std::shared_ptr<SleepDelay>(new SleepDelay(system_bus));
}

// The object takes its own reference on the bus, so the caller's connection may be dropped
// independently.
SleepDelay::SleepDelay(GDBusConnection* system_bus) : bus_(G_DBUS_CONNECTION(g_object_ref(system_bus))) {}

SleepDelay::~SleepDelay() {
  if (fd_ >= 0) close(fd_);
  g_object_unref(bus_);
}

void SleepDelay::hold() {
  std::lock_guard lock(mutex_);
  wanted_ = true;
  ask_if_needed();
}

void SleepDelay::release() {
  std::lock_guard lock(mutex_);
  wanted_ = false;
  // Closing the descriptor ends the inhibitor, which lets a pending sleep proceed.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void SleepDelay::sleeping(bool starting) {
  std::lock_guard lock(mutex_);
  asleep_ = starting;
  // A wake-up while a request is out is remembered, so that a refusal in take can ask again.
  if (!starting && asking_) woke_while_asking_ = true;
  ask_if_needed();
}

// Runs with mutex_ held. No request is sent while asleep, while one is already out, or while a
// descriptor is held.
void SleepDelay::ask_if_needed() {
  if (!wanted_ || asleep_ || asking_ || fd_ >= 0) return;
  asking_ = true;
  woke_while_asking_ = false;
  g_dbus_connection_call_with_unix_fd_list(
      bus_, kLogind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "sleep", "Nimbrel", "Locking the tracker's records", "delay"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the heap copy passed as user data, so the object stays alive until the reply
        // has been handled and is released afterwards.
        const std::unique_ptr<std::shared_ptr<SleepDelay>> self(static_cast<std::shared_ptr<SleepDelay>*>(data));
        g_autoptr(GUnixFDList) fds = nullptr;
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
        int fd = -1;
        if (reply != nullptr && fds != nullptr) {
          gint32 index = -1;
          g_variant_get(reply, "(h)", &index);
          // The reply holds an index into the attached descriptor list, not the descriptor itself.
          fd = g_unix_fd_list_get(fds, index, &error);  // a copy of the list's descriptor, ours to close
        }
        if (error != nullptr) g_dbus_error_strip_remote_error(error);
        (*self)->take(fd, fd >= 0 ? nullptr : error != nullptr ? error->message : "no descriptor in the answer");
      },
      new std::shared_ptr<SleepDelay>(shared_from_this()));
}

void SleepDelay::take(int fd, const char* refusal) {
  std::lock_guard lock(mutex_);
  asking_ = false;
  // A lock granted before a sleep began holds that sleep: it is kept while wanted, asleep or not.
  if (fd >= 0 && wanted_ && fd_ < 0) {
    fd_ = fd;
    return;
  }
  if (fd >= 0) {
    close(fd);
    return;
  }
  // Only the first refusal is written to standard error; later ones are silent.
  if (!reported_) {
    reported_ = true;
    std::fprintf(stderr, "workspace observers: sleep is not delayed for the tracker: %s\n", refusal);
  }
  // Refused as a sleep began, and the wake-up came while the question was out: ask again.
  if (std::exchange(woke_while_asking_, false)) ask_if_needed();
}

}  // namespace nimbrel::session_events
