#pragma once
// Another process's work, landing at one exact moment of a connection's own: while armed, once a
// connection has read the schema version ("PRAGMA user_version"), the next statement that any
// connection is about to run (before it touches the file) first runs the action, once, on the
// same thread. That is the instant between an opening's first look at the version and whatever it
// does next. The action may use its own connections.
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <utility>

namespace nimbrel::testing {

class AfterFirstVersionRead {
 public:
  explicit AfterFirstVersionRead(std::function<void()> action) {
    action_() = std::move(action);
    version_read_() = false;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
  }
  ~AfterFirstVersionRead() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watch));
    action_() = nullptr;
  }
  AfterFirstVersionRead(const AfterFirstVersionRead&) = delete;
  AfterFirstVersionRead& operator=(const AfterFirstVersionRead&) = delete;

  bool ran() const { return !action_(); }

 private:
  static std::function<void()>& action_() {
    static std::function<void()> action;
    return action;
  }
  static bool& version_read_() {
    static bool read = false;
    return read;
  }

  static int watch(sqlite3* connection, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &on_statement, nullptr);
    return SQLITE_OK;
  }

  // Called as a statement starts, before its first instruction touches the file.
  static int on_statement(unsigned, void*, void*, void* sql) {
    if (!action_()) return 0;
    if (version_read_()) {
      std::exchange(action_(), nullptr)();
    } else if (std::strcmp(static_cast<const char*>(sql), "PRAGMA user_version") == 0) {
      version_read_() = true;
    }
    return 0;
  }
};

}  // namespace nimbrel::testing
