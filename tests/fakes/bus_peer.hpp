#pragma once
// Another program on a private bus: it owns names, may answer as logind's manager, and emits
// signals. It serves calls on a thread of its own, so the code under test may call it synchronously
// from the main thread.
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::testing {

inline constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c2";

// logind's answers: GetSessionByPID for this process and GetSession("c2") give kSessionPath;
// Inhibit gives a descriptor, whose closing the peer sees (or refuses, when told to).
struct FakeLogind {
  bool knows_our_pid = true;
  bool refuses_inhibitors = false;
};

// What the fake logind saw of inhibitors, in order: "take <what> <who> <mode>" for each granted
// Inhibit call, "refuse <what> <who> <mode>" for each refused one, "release" when the last copy of
// a granted descriptor was closed.
struct InhibitorLog {
  std::vector<std::string> entries;
  int held = 0;
};

class BusPeer {
 public:
  BusPeer(const std::string& address, std::vector<std::string> names, std::optional<FakeLogind> logind = {});
  ~BusPeer();
  BusPeer(const BusPeer&) = delete;
  BusPeer& operator=(const BusPeer&) = delete;

  // Empty when the peer is on the bus with its names; else what went wrong.
  const std::string& failure() const { return failure_; }

  // Emits the signal (taking `parameters`) and returns once the bus has routed it, so signals
  // from every peer arrive in the order they were emitted.
  void emit(const char* path, const char* interface, const char* member, GVariant* parameters);

  // A copy, taken at once: the peer's thread writes it.
  InhibitorLog inhibitors();

  // Used by the peer's thread.
  struct Manager;

 private:
  void serve(const std::string& address, const std::vector<std::string>& names);

  std::unique_ptr<Manager> manager_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::string failure_;
  std::thread thread_;
};

}  // namespace nimbrel::testing
