#include "desktop/gtk/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <grp.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "fakes/main_loop_wait.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop::gtk {
namespace {

TEST(LaunchMessage, RoundTripsFolderAndArguments) {
  for (const SecondLaunch& launch : {SecondLaunch{{}, "/home/u"}, SecondLaunch{{"--flag", "", "with space"}, ""},
                                     SecondLaunch{{"\xff\xfe"}, "/tmp/ü"}}) {
    auto decoded = decode_launch(encode_launch(launch));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cwd, launch.cwd);
    EXPECT_EQ(decoded->args, launch.args);
  }
}

TEST(LaunchMessage, RefusesATruncatedMessage) {
  EXPECT_FALSE(decode_launch(""));
  EXPECT_FALSE(decode_launch(std::string_view("/home\0--fl", 10)));
}

TEST(LaunchMessage, LeavesOutTheArgumentsThatPassTheLimit) {
  const std::string big(40 * 1024, 'a');
  auto decoded = decode_launch(encode_launch({.args = {"--x", big, "--y", big}, .cwd = "/home/u"}));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->cwd, "/home/u");
  EXPECT_EQ(decoded->args, (std::vector<std::string>{"--x", big, "--y"}));
}

// Whether the instance has closed a client's connection, seen from the client without waiting.
bool closed_by_peer(int fd) {
  char byte = 0;
  const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Takes every free descriptor of the process while it lives; the soft limit is lowered first so
// that filling the table stays cheap.
class DescriptorTableFull {
 public:
  DescriptorTableFull() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 512);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = 0; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    full_ = errno == EMFILE;
  }
  ~DescriptorTableFull() {
    for (int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorTableFull(const DescriptorTableFull&) = delete;
  DescriptorTableFull& operator=(const DescriptorTableFull&) = delete;
  bool full() const { return full_; }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
  bool full_ = false;
};

// How a launch sent by user nobody ended: the exit status of the process that sent it.
enum StrangerOutcome : int { kTurnedAway = 0, kTaken = 1, kCannotBecomeNobody = 10, kUnreachable = 11, kNoAnswer = 12 };

// Runs in a forked child: becomes nobody, sends the launch and waits for the instance's answer.
int launch_as_nobody(const sockaddr_un& address, const std::string& message) {
  constexpr uid_t kNobody = 65534;
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0) {
    return kCannotBecomeNobody;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return kUnreachable;
  // Only against a hang: an instance that never answers fails the test.
  timeval timeout{.tv_sec = 30, .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  // Either may find the connection closed already.
  send(fd, message.data(), message.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  char byte = 0;
  const ssize_t got = recv(fd, &byte, 1, 0);
  if (got == 1) return kTaken;
  if (got == 0 || errno == ECONNRESET) return kTurnedAway;
  return kNoAnswer;
}

class SingleInstance : public ::testing::Test {
 protected:
  common::Result<InstanceRole> claim(const SecondLaunch& launch = {}) {
    return claim_instance(dir_.path(), "app.test", launch);
  }

  // Every launch the instance hands over lands in `launches_`.
  void listen(InstanceGuard& guard) {
    guard.listen([this](SecondLaunch got) { launches_.push_back(std::move(got)); });
  }

  // Runs a second launch beside the main loop (it blocks until the first has answered) and
  // answers what it found and what the first instance received.
  std::pair<Forwarded, SecondLaunch> hand_over(InstanceGuard& guard, const SecondLaunch& launch) {
    listen(guard);
    const std::size_t before = launches_.size();
    auto second = std::async(std::launch::async, [&] { return claim(launch); });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      g_main_context_iteration(nullptr, FALSE);
    }
    auto role = second.get();
    EXPECT_TRUE(role && std::holds_alternative<Forwarded>(*role));
    return {role && std::holds_alternative<Forwarded>(*role) ? std::get<Forwarded>(*role) : Forwarded{},
            launches_.size() > before ? launches_.back() : SecondLaunch{}};
  }

  std::filesystem::path socket_path() const { return dir_.path() / "app.test.sock"; }

  sockaddr_un address() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_path().string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
  }

  // A client socket connected to the instance, or -1; nonblocking ones do not wait once the
  // backlog is full.
  int connection(bool nonblocking) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    const sockaddr_un to = address();
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // A client that connects and then sends nothing.
  int idle_connection() { return connection(true); }

  // A listener that never answers fails the test instead of hanging it.
  static void serve_until(const std::function<bool()>& done) { testing::run_main_loop_until(done, 30); }

  testing::TempDir dir_;
  std::vector<SecondLaunch> launches_;
};

TEST_F(SingleInstance, IdleConnectionsDoNotKeepALaunchOut) {
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = *std::get<std::unique_ptr<InstanceGuard>>(*first);
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) idle.push_back(idle_connection());
  auto [forwarded, received] = hand_over(guard, {.args = {"--after-idle"}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(received.args, (std::vector<std::string>{"--after-idle"}));
  for (int fd : idle) close(fd);
}

TEST_F(SingleInstance, ConnectionsBeyondAFewPendingAreClosedAtOnce) {
  auto first = claim();
  ASSERT_TRUE(first);
  listen(*std::get<std::unique_ptr<InstanceGuard>>(*first));
  // All connect before the listener runs, so it takes them in one turn, long before any of them
  // could reach its read deadline.
  std::vector<int> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(idle_connection());
    ASSERT_GE(clients.back(), 0);
  }
  serve_until([&] { return closed_by_peer(clients.back()); });
  std::vector<bool> closed;
  for (int fd : clients) closed.push_back(closed_by_peer(fd));
  // The first few wait for their launch; every later one was turned away in that same turn.
  const auto kept = std::find(closed.begin(), closed.end(), true) - closed.begin();
  EXPECT_GE(kept, 1);
  EXPECT_TRUE(std::all_of(closed.begin() + kept, closed.end(), [](bool each) { return each; }));
  EXPECT_TRUE(launches_.empty());
  for (int fd : clients) close(fd);
}

TEST_F(SingleInstance, ALaunchFromAnotherUserIsTurnedAwayAndNotHandedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can send a launch as another user (nobody) here";
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = *std::get<std::unique_ptr<InstanceGuard>>(*first);
  listen(guard);
  // The real runtime folder is closed to others; this one lets the stranger reach the socket, so
  // that only the instance's own check stands in the way.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socket_path().c_str(), 0666), 0);
  const sockaddr_un to = address();
  const std::string message = encode_launch({.args = {"--stranger"}, .cwd = "/"});
  int ended_pipe[2];
  ASSERT_EQ(pipe2(ended_pipe, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(launch_as_nobody(to, message));
  close(ended_pipe[1]);
  // The pipe's write end closes when the child ends.
  bool ended = false;
  const guint watch = g_unix_fd_add(
      ended_pipe[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
      [](int, GIOCondition, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &ended);
  serve_until([&] { return ended; });
  if (!ended) g_source_remove(watch);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ended_pipe[0]);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotBecomeNobody) GTEST_SKIP() << "cannot change to user nobody (65534) here";
  EXPECT_EQ(WEXITSTATUS(status), kTurnedAway) << "1: taken, 11: could not reach the socket, 12: no answer";
  EXPECT_TRUE(launches_.empty());

  // The instance goes on serving its own user.
  auto [forwarded, received] = hand_over(guard, {.args = {"--own"}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(received.args, (std::vector<std::string>{"--own"}));
}

TEST_F(SingleInstance, RunningOutOfDescriptorsNeitherSpinsNorLosesTheWaitingLaunch) {
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = *std::get<std::unique_ptr<InstanceGuard>>(*first);
  listen(guard);
  const int waiting = connection(false);
  ASSERT_GE(waiting, 0);
  const std::string message = encode_launch({.args = {"--waiting"}, .cwd = "/w"});
  ASSERT_EQ(send(waiting, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  shutdown(waiting, SHUT_WR);

  auto full = std::make_unique<DescriptorTableFull>();
  ASSERT_TRUE(full->full());
  // Each turn polls without waiting. A listener that went back to accept() while the launch
  // still waits would be dispatched on every turn; one that rests after the failure is
  // dispatched a few times at most, however slow the machine.
  int dispatched = 0;
  for (int turn = 0; turn < 200; ++turn) dispatched += g_main_context_iteration(nullptr, FALSE) ? 1 : 0;
  EXPECT_GE(dispatched, 1);
  EXPECT_LT(dispatched, 100);
  EXPECT_TRUE(launches_.empty());

  full.reset();
  serve_until([&] { return !launches_.empty(); });
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].args, (std::vector<std::string>{"--waiting"}));
  char answer = 0;
  EXPECT_EQ(recv(waiting, &answer, 1, 0), 1);
  close(waiting);
  auto [forwarded, later] = hand_over(guard, {.args = {"--later"}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(later.args, (std::vector<std::string>{"--later"}));
}

TEST_F(SingleInstance, AnOversizedLaunchIsHandedOverWithWhatFits) {
  auto first = claim();
  ASSERT_TRUE(first);
  const std::string big(70 * 1024, 'a');
  auto [forwarded, received] =
      hand_over(*std::get<std::unique_ptr<InstanceGuard>>(*first), {.args = {"--x", big}, .cwd = "/w"});
  EXPECT_TRUE(forwarded.delivered);
  EXPECT_EQ(received.cwd, "/w");
  EXPECT_EQ(received.args, (std::vector<std::string>{"--x"}));
}

TEST_F(SingleInstance, ALaterLaunchIsHandedToTheFirst) {
  auto first = claim();
  ASSERT_TRUE(first);
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(*first);
  std::optional<SecondLaunch> received;
  guard->listen([&](SecondLaunch launch) { received = std::move(launch); });

  // The second launch blocks until the first has read it, so it runs beside the main loop.
  auto second = std::async(std::launch::async, [&] { return claim({.args = {"--x", "y"}, .cwd = "/somewhere"}); });
  while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready || !received) {
    g_main_context_iteration(nullptr, FALSE);
  }
  auto role = second.get();
  ASSERT_TRUE(role);
  ASSERT_TRUE(std::holds_alternative<Forwarded>(*role));
  EXPECT_TRUE(std::get<Forwarded>(*role).delivered);
  EXPECT_EQ(received->args, (std::vector<std::string>{"--x", "y"}));
  EXPECT_EQ(received->cwd, "/somewhere");
}

TEST_F(SingleInstance, AStaleSocketDoesNotStopTheFirstInstance) {
  std::ofstream(dir_.path() / "app.test.sock") << "left by a crashed run";
  auto first = claim();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(*first));
}

TEST_F(SingleInstance, ReleasingHandsTheRoleOn) {
  {
    auto first = claim();
    ASSERT_TRUE(first);
    std::get<std::unique_ptr<InstanceGuard>>(*first)->release();
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "app.test.sock"));
  }
  auto next = claim();
  ASSERT_TRUE(next);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(*next));
}

TEST_F(SingleInstance, RefusesASocketPathTooLongForUnixSockets) {
  EXPECT_FALSE(claim_instance(dir_.path() / std::string(120, 'd'), "app.test", {}));
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
