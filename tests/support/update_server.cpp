/*
 * Starts a Node HTTPS test server as a child process and reports which requests reach it. The
 * constructor has a shell script make a certificate authority in the temporary folder, writes the
 * routes there as JSON, then runs node with pipes on the child's standard input and output. It
 * blocks until the child prints "PORT <n>", then a reader thread appends each "REQUEST " line to a
 * list under the mutex and wakes any waiter. The destructor closes the child's input, sends
 * SIGTERM, reaps the child, and only then joins the reader and closes the output pipe.
 */
#include "support/update_server.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace nimbrel::testing {
namespace {

// Support scripts are found through the source tree named by NIMBREL_SOURCE_DIR, so tests do not
// depend on the working directory.
const std::filesystem::path kSupport = std::filesystem::path(NIMBREL_SOURCE_DIR) / "tests" / "support";

// Returns the first executable match in PATH order; an empty PATH entry means the current
// directory, and an unset PATH falls back to "/usr/bin:/bin".
std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// One line from the descriptor, without its newline; nothing at the end of the stream.
std::optional<std::string> read_line(int fd) {
  std::string line;
  char c = 0;
  while (true) {
    // One byte per read, so nothing after the newline is taken from the pipe and later lines stay
    // for the reader thread.
    const ssize_t n = read(fd, &c, 1);
    if (n == 1 && c == '\n') return line;
    if (n == 1) {
      line.push_back(c);
    } else if (n == 0 || errno != EINTR) {
      return std::nullopt;
    }
  }
}

}  // namespace

UpdateServer::UpdateServer(const nlohmann::json& routes) {
  const auto certificates = folder_.path() / "ca";
  // Both paths are single-quoted for the shell.
  const std::string make_ca = "bash '" + (kSupport / "make_test_ca.sh").string() + "' '" + certificates.string() + "'";
  const auto node = find_on_path("node");
  // Either failure leaves port_ at 0, so running() reports false.
  if (std::system(make_ca.c_str()) != 0 || !node) {
    std::cerr << "update server: no certificates or no node on PATH\n";
    return;
  }
  std::ofstream(folder_.path() / "routes.json") << routes.dump();

  const std::string script = (kSupport / "update_server.mjs").string();
  const std::string cert = (certificates / "server.crt").string();
  const std::string key = (certificates / "server.key").string();
  const std::string routes_file = (folder_.path() / "routes.json").string();
  std::vector<const char*> argv = {node->c_str(), script.c_str(), "--cert",        cert.c_str(),
                                   "--key",       key.c_str(),    "--routes", routes_file.c_str(), nullptr};
  int input[2];
  int output[2];
  // O_CLOEXEC keeps every pipe end out of the program the child runs; the copies dup2 makes on
  // descriptors 0 and 1 do not carry the flag, so only those survive exec.
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    // _exit skips the parent's exit handlers and buffered output, which the child shares after
    // fork.
    _exit(127);
  }
  // The parent drops the child's ends, so reads on output_ see end of stream once the child is
  // gone.
  close(input[0]);
  close(output[1]);
  input_ = input[1];
  output_ = output[0];
  // On a failed fork the descriptors are already stored, so the destructor still closes them.
  if (pid_ < 0) return;

  // A first line of "PORT 8443" gives port_ 8443.
  const auto first = read_line(output_);
  if (!first || !first->starts_with("PORT ")) {
    std::cerr << "update server: did not start\n";
    return;
  }
  port_ = std::stoi(first->substr(5));
  // The thread starts only after the first line is read, so the constructor and the thread never
  // read the pipe at once.
  reader_ = std::thread([this] { read_output(); });
}

UpdateServer::~UpdateServer() {
  if (input_ >= 0) close(input_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // The server's end of the pipe is closed now, so the reader sees the end of its output.
  if (reader_.joinable()) reader_.join();
  if (output_ >= 0) close(output_);
}

std::string UpdateServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string UpdateServer::ca_file() const { return (folder_.path() / "ca" / "ca.crt").string(); }

bool UpdateServer::wait_for_request(std::string_view path) {
  const std::string wanted = "GET " + std::string(path);
  std::unique_lock lock(mutex_);
  // The tally starts at 0 for a new path; with two "GET /a" received and a tally of 1, the
  // predicate holds and the tally becomes 2.
  std::size_t& waited = waited_[wanted];
  const bool arrived = arrived_.wait_for(lock, std::chrono::minutes(1), [&] {
    return static_cast<std::size_t>(std::count(requests_.begin(), requests_.end(), wanted)) > waited;
  });
  if (arrived) ++waited;
  return arrived;
}

std::vector<std::string> UpdateServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void UpdateServer::read_output() {
  constexpr std::string_view kPrefix = "REQUEST ";
  while (const auto line = read_line(output_)) {
    if (!line->starts_with(kPrefix)) continue;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(line->substr(kPrefix.size()));
    }
    // Notified after the lock is released; waiters recount the whole list.
    arrived_.notify_all();
  }
}

}  // namespace nimbrel::testing
