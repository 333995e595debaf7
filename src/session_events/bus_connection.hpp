#pragma once
// A connection of our own to a message bus and the signal subscriptions made on it. An own
// connection reads the bus address when observing starts and, unlike the shared bus connections,
// does not end the process when the bus goes away.
#include <gio/gio.h>

#include <functional>
#include <memory>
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
  // Runs after a handler threw. An exception of its own ends the process.
  using Failure = std::function<void()>;

  static common::Result<std::unique_ptr<BusConnection>> open(GBusType type, Failure failed);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  GDBusConnection* get() const { return connection_; }
  // The handler runs in the thread-default main context of the caller. An exception it throws
  // stops before GLib: one line on standard error, then the connection's `failed`.
  void subscribe(const SignalRule& rule, Handler handler);
  // Returns once the bus has taken every subscription, so that a signal sent afterwards arrives.
  void settle();

 private:
  BusConnection(GDBusConnection* connection, Failure failed)
      : connection_(connection), failed_(std::make_shared<const Failure>(std::move(failed))) {}

  GDBusConnection* connection_;
  std::shared_ptr<const Failure> failed_;
  std::vector<guint> subscriptions_;
};

}  // namespace nimbrel::session_events
