#include "desktop/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

constexpr std::size_t kMaxLaunchBytes = 64 * 1024;
// The running instance answers this byte once it has taken a launch; a connection closed without
// it was turned away and is tried again.
constexpr char kTaken = '\x06';
// Connections that have not sent their launch yet; more are closed at once, and each gets this
// long to send it, so idle clients can neither pile up nor hold the listener.
constexpr std::size_t kMaxPendingLaunches = 4;
constexpr guint kReadDeadlineMs = 2000;
// After accept() fails for lack of descriptors or memory, the listener rests this long rather
// than being woken again at once by the same waiting connection.
constexpr guint kAcceptPauseMs = 500;
// The first instance may be between taking the lock and listening; a launch retries this long.
constexpr int kClaimAttempts = 50;
constexpr auto kClaimRetryDelay = std::chrono::milliseconds(100);

common::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return common::fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Sends the launch to the running instance and waits for its answer; false when nobody listens
// or the launch was turned away.
bool forward_launch(const sockaddr_un& address, const std::string& message) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool delivered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && write_all(fd, message) &&
      shutdown(fd, SHUT_WR) == 0) {
    timeval timeout{.tv_sec = 5, .tv_usec = 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char byte = 0;
    ssize_t got = 0;
    do got = recv(fd, &byte, 1, 0);
    while (got < 0 && errno == EINTR);
    delivered = got == 1 && byte == kTaken;
  }
  close(fd);
  return delivered;
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials.uid;
}

common::Result<int> listen_on(const sockaddr_un& address) {
  // A socket left by a crashed run is stale: this process holds the lock now.
  unlink(address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return common::fail(std::string("cannot create instance socket: ") + std::strerror(errno));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0) {
    const std::string reason = std::strerror(errno);
    close(fd);
    return common::fail("cannot listen on instance socket: " + reason);
  }
  return fd;
}

}  // namespace

std::string encode_launch(const SecondLaunch& launch) {
  std::string bytes = launch.cwd.size() < kMaxLaunchBytes ? launch.cwd : std::string();
  bytes.push_back('\0');
  for (const auto& arg : launch.args) {
    if (bytes.size() + arg.size() + 1 > kMaxLaunchBytes) break;
    bytes += arg;
    bytes.push_back('\0');
  }
  return bytes;
}

common::Result<SecondLaunch> decode_launch(std::string_view bytes) {
  if (bytes.empty() || bytes.back() != '\0') return common::fail("truncated launch message");
  SecondLaunch launch;
  bool first = true;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    std::string field(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    if (first) {
      launch.cwd = std::move(field);
      first = false;
    } else {
      launch.args.push_back(std::move(field));
    }
  }
  return launch;
}

common::Result<InstanceRole> claim_instance(const std::filesystem::path& dir, const std::string& name,
                                            const SecondLaunch& launch) {
  auto address = socket_address(dir / (name + ".sock"));
  if (!address) return common::fail(address.error());
  const std::filesystem::path lock_path = dir / (name + ".lock");
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return common::fail("cannot open " + lock_path.string() + ": " + std::strerror(errno));
  const std::string message = encode_launch(launch);
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      auto listen_fd = listen_on(*address);
      if (!listen_fd) {
        close(lock_fd);
        return common::fail(listen_fd.error());
      }
      return InstanceRole(std::make_unique<InstanceGuard>(lock_fd, *listen_fd, dir / (name + ".sock")));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const std::string reason = std::strerror(errno);
      close(lock_fd);
      return common::fail("cannot lock " + lock_path.string() + ": " + reason);
    }
    if (forward_launch(*address, message)) {
      close(lock_fd);
      return InstanceRole(Forwarded{.delivered = true});
    }
    std::this_thread::sleep_for(kClaimRetryDelay);
  }
  close(lock_fd);
  return InstanceRole(Forwarded{.delivered = false});
}

// Accepts and reads launch connections on the main loop, then hands each launch over. Every
// source belongs to the listener and goes with it, so no callback reaches it afterwards.
struct InstanceGuard::Listener {
  struct Pending {
    Listener* listener;
    int fd;
    guint read_watch = 0;
    guint deadline = 0;
    std::string bytes;

    Pending(Listener* owner, int connection) : listener(owner), fd(connection) {
      read_watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_data, this);
      deadline = g_timeout_add(kReadDeadlineMs, on_deadline, this);
    }
    ~Pending() {
      if (read_watch != 0) g_source_remove(read_watch);
      if (deadline != 0) g_source_remove(deadline);
      close(fd);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
  };

  int fd;
  guint accept_watch = 0;
  guint pause = 0;
  std::function<void(SecondLaunch)> on_second_launch;
  std::vector<std::unique_ptr<Pending>> pending;

  Listener(int listen_fd, std::function<void(SecondLaunch)> callback)
      : fd(listen_fd), on_second_launch(std::move(callback)) {
    watch_accepts();
  }
  ~Listener() {
    pending.clear();
    if (accept_watch != 0) g_source_remove(accept_watch);
    if (pause != 0) g_source_remove(pause);
    close(fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void watch_accepts() { accept_watch = g_unix_fd_add(fd, G_IO_IN, on_acceptable, this); }

  std::unique_ptr<Pending> take(Pending* connection) {
    auto found = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.get() == connection; });
    std::unique_ptr<Pending> taken = std::move(*found);
    pending.erase(found);
    return taken;
  }

  static gboolean on_acceptable(int, GIOCondition, gpointer data) {
    auto& self = *static_cast<Listener*>(data);
    for (;;) {
      const int connection = accept4(self.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection >= 0) {
        // Only this user may wake the instance; beyond a few pending launches, extras are turned away.
        if (peer_uid(connection) != getuid() || self.pending.size() >= kMaxPendingLaunches) {
          close(connection);
        } else {
          self.pending.push_back(std::make_unique<Pending>(&self, connection));
        }
        continue;
      }
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return G_SOURCE_CONTINUE;
      // Out of descriptors or memory: the waiting connection would wake the watch again at once.
      self.accept_watch = 0;
      self.pause = g_timeout_add(kAcceptPauseMs, on_pause_over, &self);
      return G_SOURCE_REMOVE;
    }
  }

  static gboolean on_pause_over(gpointer data) {
    auto& self = *static_cast<Listener*>(data);
    self.pause = 0;
    self.watch_accepts();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_data(int, GIOCondition, gpointer data) {
    auto* connection = static_cast<Pending*>(data);
    char buffer[4096];
    ssize_t got = 0;
    do got = read(connection->fd, buffer, sizeof(buffer));
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (got > 0 && connection->bytes.size() + static_cast<std::size_t>(got) <= kMaxLaunchBytes) {
      connection->bytes.append(buffer, static_cast<std::size_t>(got));
      return G_SOURCE_CONTINUE;
    }
    connection->read_watch = 0;  // removed by the return value
    Listener& self = *connection->listener;
    std::unique_ptr<Pending> done = self.take(connection);
    if (got != 0) return G_SOURCE_REMOVE;  // a read error or an oversized launch
    auto launch = decode_launch(done->bytes);
    if (launch) send(done->fd, &kTaken, 1, MSG_NOSIGNAL);
    done.reset();
    if (launch) self.on_second_launch(std::move(*launch));
    return G_SOURCE_REMOVE;
  }

  static gboolean on_deadline(gpointer data) {
    auto* connection = static_cast<Pending*>(data);
    connection->deadline = 0;  // removed by the return value
    connection->listener->take(connection);
    return G_SOURCE_REMOVE;
  }
};

InstanceGuard::InstanceGuard(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

InstanceGuard::~InstanceGuard() { release(); }

void InstanceGuard::listen(std::function<void(SecondLaunch)> on_second_launch) {
  if (listener_ || listen_fd_ < 0) return;
  // The listener owns the descriptor from here on.
  listener_ = std::make_unique<Listener>(listen_fd_, std::move(on_second_launch));
  listen_fd_ = -1;
}

void InstanceGuard::release() {
  // Only file-system work, so that an immediate exit from any thread may call it; the listener
  // ends with the process.
  if (lock_fd_ < 0) return;
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
  unlink(socket_path_.c_str());
  close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace nimbrel::desktop::gtk
