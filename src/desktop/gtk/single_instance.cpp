#include "desktop/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

constexpr std::size_t kMaxLaunchBytes = 64 * 1024;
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

// Sends the launch to the running instance and waits until it has read it (it closes the
// connection after reading); false when nobody listens.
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
    delivered = got == 0;
  }
  close(fd);
  return delivered;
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
  std::string bytes = launch.cwd;
  bytes.push_back('\0');
  for (const auto& arg : launch.args) {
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
      return InstanceRole(Forwarded{});
    }
    std::this_thread::sleep_for(kClaimRetryDelay);
  }
  close(lock_fd);
  return common::fail("another instance holds " + lock_path.string() + " but does not answer");
}

// Reads each connection to its end on the main loop, then hands the launch over. When the
// listener goes, its handler is disconnected and the reads still under way are cancelled, so no
// callback reaches it afterwards.
struct InstanceGuard::Listener {
  GSocketService* service = g_socket_service_new();
  GCancellable* cancellable = g_cancellable_new();
  std::function<void(SecondLaunch)> on_second_launch;

  Listener() = default;
  ~Listener() {
    g_signal_handlers_disconnect_by_data(service, this);
    g_cancellable_cancel(cancellable);
    g_socket_service_stop(service);
    g_socket_listener_close(G_SOCKET_LISTENER(service));
    g_clear_object(&service);
    g_clear_object(&cancellable);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  struct Reader {
    Listener* listener;  // reached only while `cancellable` is not cancelled
    GSocketConnection* connection;
    GCancellable* cancellable;
    std::string bytes;

    Reader(Listener* owner, GSocketConnection* incoming)
        : listener(owner),
          connection(G_SOCKET_CONNECTION(g_object_ref(incoming))),
          cancellable(G_CANCELLABLE(g_object_ref(owner->cancellable))) {}
    ~Reader() {
      g_clear_object(&connection);
      g_clear_object(&cancellable);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
  };

  static void read_more(std::unique_ptr<Reader> reader) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(reader->connection));
    GCancellable* cancellable = reader->cancellable;
    g_input_stream_read_bytes_async(in, 4096, G_PRIORITY_DEFAULT, cancellable, on_read, reader.release());
  }

  static void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reader> reader(static_cast<Reader*>(data));
    g_autoptr(GBytes) chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
    const gsize size = chunk != nullptr ? g_bytes_get_size(chunk) : 0;
    if (chunk != nullptr && size > 0 && reader->bytes.size() + size <= kMaxLaunchBytes) {
      reader->bytes.append(static_cast<const char*>(g_bytes_get_data(chunk, nullptr)), size);
      read_more(std::move(reader));
      return;
    }
    const bool complete = chunk != nullptr && size == 0;
    // Closing tells the sender that its launch was taken.
    g_io_stream_close(G_IO_STREAM(reader->connection), nullptr, nullptr);
    if (complete) {
      if (auto launch = decode_launch(reader->bytes)) reader->listener->on_second_launch(std::move(*launch));
    }
  }

  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    read_more(std::make_unique<Reader>(static_cast<Listener*>(data), connection));
    return TRUE;
  }
};

InstanceGuard::InstanceGuard(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

InstanceGuard::~InstanceGuard() { release(); }

void InstanceGuard::listen(std::function<void(SecondLaunch)> on_second_launch) {
  if (listener_ || listen_fd_ < 0) return;
  g_autoptr(GSocket) socket = g_socket_new_from_fd(listen_fd_, nullptr);
  if (socket == nullptr) return;
  listener_ = std::make_unique<Listener>();
  listener_->on_second_launch = std::move(on_second_launch);
  // The listener holds the socket, which now owns the descriptor.
  g_socket_listener_add_socket(G_SOCKET_LISTENER(listener_->service), socket, nullptr, nullptr);
  listen_fd_ = -1;
  g_signal_connect(listener_->service, "incoming", G_CALLBACK(Listener::on_incoming), listener_.get());
  g_socket_service_start(listener_->service);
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
