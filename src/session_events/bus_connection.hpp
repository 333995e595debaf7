#pragma once
// A connection of our own to a message bus and the signal subscriptions made on it. An own
// connection reads the bus address when observing starts and, unlike the shared bus connections,
// does not end the process when the bus goes away.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace nimbrel::session_events {

struct SignalRule {
  const char* sender;
  const char* interface;
  const char* member;
  const char* path;  // null matches any object
  const char* arg0;  // null matches any first argument
};

class BusConnection {
 public:
  using Handler = std::function<void(GVariant* parameters)>;

  static common::Result<std::unique_ptr<BusConnection>> open(GBusType type);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  GDBusConnection* get() const { return connection_; }
  // The handler runs in the thread-default main context of the caller.
  void subscribe(const SignalRule& rule, Handler handler);
  // Returns once the bus has taken every subscription, so that a signal sent afterwards arrives.
  void settle();

 private:
  explicit BusConnection(GDBusConnection* connection) : connection_(connection) {}

  GDBusConnection* connection_;
  std::vector<guint> subscriptions_;
};

// The message of the error, which is released.
std::string take_error(GError* error);

}  // namespace nimbrel::session_events
