/*
 * Implements a fake bus peer that connects to a given bus address, takes its names, and can answer
 * as logind's manager and emit signals. The constructor starts a thread with its own GLib main
 * context, connects and requests names there, and waits until that setup is done, so failure() is
 * final once construction returns. Method calls on the manager object reach answer_manager on the
 * peer's thread. Inhibit hands out pipe write ends, whose release is seen by one watcher thread
 * per inhibitor. The log those threads write is read by the test thread under Manager's mutex. The
 * destructor quits the loop from inside it and joins the thread before freeing the loop and
 * context.
 */
#include "fakes/bus_peer.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace nimbrel::testing {
namespace {

// Introspection data for the one interface registered, so only these three methods reach
// answer_manager.
constexpr const char* kManagerXml =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='h' direction='out'/></method>"
    "</interface></node>";

// Takes ownership of error and frees it. A null error gives the text "unknown error".
std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// Declared ahead because the vtable below needs it, while its body needs Manager to be complete.
void answer_manager(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

// Only method calls are handled; no property reads or writes.
const GDBusInterfaceVTable kManagerVTable = {answer_manager, nullptr, nullptr, {}};

// A synchronous call to the bus daemon itself, with the default timeout (-1).
GVariant* call_bus(GDBusConnection* connection, const char* method, GVariant* arguments, GError** error) {
  return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                                     nullptr, error);
}

}  // namespace

// Per-peer logind state. answers and context are set before the thread starts. log is shared with
// the test thread and guarded by mutex. watchers is filled on the peer's thread and only joined in
// the destructor.
struct BusPeer::Manager {
  FakeLogind answers;
  GMainContext* context = nullptr;
  std::mutex mutex;
  InhibitorLog log;
  std::atomic<bool> stopping{false};
  std::vector<std::thread> watchers;  // one per granted inhibitor, until its release

  // Setting stopping makes each watcher leave within one 20 ms poll. A watcher whose descriptor
  // was never released closes its read end without logging a release.
  ~Manager() {
    stopping = true;
    for (auto& watcher : watchers) watcher.join();
  }

  // The read end reaches its end of file once every copy of the write end is closed.
  void watch(int fd) {
    while (!stopping.load()) {
      pollfd wait{fd, POLLIN, 0};
      // The timeout lets the loop check stopping; a timeout or interrupted poll just polls again.
      if (poll(&wait, 1, 20) <= 0) continue;
      char byte = 0;
      // A read of 0 is end of file, meaning every write end is closed. Bytes actually read are
      // discarded.
      if (read(fd, &byte, 1) == 0) {
        record("release", -1);
        break;
      }
    }
    close(fd);
  }

  // change is +1 for a take, -1 for a release, 0 for a refusal. For example, take, take, release
  // leaves held at 1.
  void record(std::string entry, int change) {
    std::lock_guard lock(mutex);
    log.entries.push_back(std::move(entry));
    log.held += change;
  }

  // Hands out the write end of a pipe; the read end sees a hang-up once every copy of it is closed.
  void inhibit(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    // &s borrows the strings from parameters, which outlives this call.
    g_variant_get(parameters, "(&s&s&s&s)", &what, &who, &why, &mode);
    // why is not part of the log entry.
    const std::string call = std::string(what) + " " + who + " " + mode;
    int ends[2];
    // A failing pipe2 is answered like a refusal. O_CLOEXEC keeps an exec'd child from holding a
    // copy of the write end, which would delay the release.
    if (answers.refuses_inhibitors || pipe2(ends, O_CLOEXEC) != 0) {
      record("refuse " + call, 0);
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", "refused");
      return;
    }
    record("take " + call, 1);
    // The watcher owns the read end from here on and is started before the reply goes out.
    watchers.emplace_back([this, fd = ends[0]] { watch(fd); });
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1);  // takes the write end
    // Handle 0 in the reply indexes the first, and only, descriptor in fds.
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), fds);
    g_object_unref(fds);
  }
};

namespace {

void answer_manager(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  // data is the Manager registered in serve.
  auto& manager = *static_cast<BusPeer::Manager*>(data);
  if (g_strcmp0(method, "Inhibit") == 0) {
    manager.inhibit(parameters, invocation);
    return;
  }
  // Any method other than Inhibit and GetSessionByPID is answered as GetSession.
  const FakeLogind& logind = manager.answers;
  bool found = false;
  if (g_strcmp0(method, "GetSessionByPID") == 0) {
    guint32 pid = 0;
    g_variant_get(parameters, "(u)", &pid);
    // Matches only this process's own PID, since the peer runs in the test's process, and only
    // while knows_our_pid is set.
    found = logind.knows_our_pid && pid == static_cast<guint32>(getpid());
  } else {
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&s)", &id);
    // Only the session id "c2" is known.
    found = g_strcmp0(id, "c2") == 0;
  }
  if (found) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSuchSession", "no session");
  }
}


}  // namespace

// manager_ exists only when logind answers are given, and is filled before the thread starts. The
// promise is fulfilled after serve, so connection_ and failure_ are set before the constructor
// returns. Pushing context_ as the thread default makes the connection dispatch its calls on this
// thread's loop. If setup failed, the loop never runs and the thread closes the connection and
// ends.
BusPeer::BusPeer(const std::string& address, std::vector<std::string> names, std::optional<FakeLogind> logind)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  if (logind) {
    manager_ = std::make_unique<Manager>();
    manager_->answers = *logind;
    manager_->context = context_;
  }
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  thread_ = std::thread([this, address, names = std::move(names), ready = std::move(ready)]() mutable {
    g_main_context_push_thread_default(context_);
    serve(address, names);
    ready.set_value();
    if (failure_.empty()) g_main_loop_run(loop_);
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_context_pop_thread_default(context_);
  });
  started.wait();
}

// Connects as a message-bus client, which authenticates and registers with the bus, then requests
// each name in turn. It stops at the first failure, leaving the reason in failure_. The manager
// object is registered only after every name is owned.
void BusPeer::serve(const std::string& address, const std::vector<std::string>& names) {
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    failure_ = "no bus: " + take_error(error);
    return;
  }
  for (const std::string& name : names) {
    // Flag 4: do not queue. Answer 1: primary owner.
    GVariant* reply = call_bus(connection_, "RequestName", g_variant_new("(su)", name.c_str(), 4u), &error);
    if (reply == nullptr) {
      failure_ = "name " + name + ": " + take_error(error);
      return;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != 1) {
      failure_ = "name " + name + " not owned";
      return;
    }
  }
  if (!manager_) return;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kManagerXml, &error);
  // The registration keeps its own reference to the interface info, so node may be released right
  // after.
  const guint registered = g_dbus_connection_register_object(connection_, "/org/freedesktop/login1",
                                                             node->interfaces[0], &kManagerVTable, manager_.get(),
                                                             nullptr, &error);
  g_dbus_node_info_unref(node);
  if (registered == 0) failure_ = "manager: " + take_error(error);
}

BusPeer::~BusPeer() {
  // Quit from inside the loop: a quit before the loop runs would be lost.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_,
      nullptr);
  g_source_attach(quit, context_);
  g_source_unref(quit);
  // The thread is joined before loop_ and context_ are freed. manager_, a member, is destroyed
  // after this body, so its watchers are joined last.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

InhibitorLog BusPeer::inhibitors() {
  // A peer without logind answers gives an empty log with held at 0.
  if (!manager_) return {};
  std::lock_guard lock(manager_->mutex);
  return manager_->log;
}

void BusPeer::emit(const char* path, const char* interface, const char* member, GVariant* parameters) {
  // A null destination broadcasts the signal to every matching listener.
  g_dbus_connection_emit_signal(connection_, nullptr, path, interface, member, parameters, nullptr);
  // The bus handles one connection's messages in order: once it answers, the signal went out.
  GVariant* reply = call_bus(connection_, "GetId", nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

}  // namespace nimbrel::testing
