#pragma once
// One running instance per user. The first process holds an flock on a lock file (closed on exec,
// so the update's restart by execv hands it over cleanly) and listens on a Unix socket beside it;
// a later launch finds the lock taken, sends its working folder and arguments over the socket
// and ends.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"

namespace nimbrel::desktop::gtk {

struct SecondLaunch {
  std::vector<std::string> args;
  std::string cwd;
};

// Holds the lock and the listening socket of the first instance.
class InstanceGuard {
 public:
  InstanceGuard(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Delivers every later launch to the callback on the main loop.
  void listen(std::function<void(SecondLaunch)> on_second_launch);
  // Removes the socket and drops the lock; called at shutdown.
  void release();

 private:
  struct Listener;
  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  std::unique_ptr<Listener> listener_;
};

// What a launch found: it is the first instance, or another instance runs; `delivered` tells
// whether that one took the launch (false when it never answered).
struct Forwarded {
  bool delivered = false;
};
using InstanceRole = std::variant<std::unique_ptr<InstanceGuard>, Forwarded>;

// `name` names the lock file "<name>.lock" and the socket "<name>.sock" in `dir`.
common::Result<InstanceRole> claim_instance(const std::filesystem::path& dir, const std::string& name,
                                            const SecondLaunch& launch);

// The wire form: the working folder, then each argument, each followed by a NUL byte; at most
// 64 KiB, so arguments from the first one that would pass that are left out.
std::string encode_launch(const SecondLaunch& launch);
common::Result<SecondLaunch> decode_launch(std::string_view bytes);

}  // namespace nimbrel::desktop::gtk
