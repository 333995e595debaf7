#pragma once
// Another process's work, landing at one exact moment of a connection's own: while armed, the
// next "BEGIN IMMEDIATE" that any connection opened meanwhile is about to run (before it takes a
// lock) first runs the action, once, on the same thread. The action may use its own connections.
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <utility>

namespace nimbrel::testing {

class BeforeNextWriteTransaction {
 public:
  explicit BeforeNextWriteTransaction(std::function<void()> action) {
    action_() = std::move(action);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch));
  }
  ~BeforeNextWriteTransaction() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watch));
    action_() = nullptr;
  }
  BeforeNextWriteTransaction(const BeforeNextWriteTransaction&) = delete;
  BeforeNextWriteTransaction& operator=(const BeforeNextWriteTransaction&) = delete;

  bool ran() const { return !action_(); }

 private:
  static std::function<void()>& action_() {
    static std::function<void()> action;
    return action;
  }

  static int watch(sqlite3* connection, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &on_statement, nullptr);
    return SQLITE_OK;
  }

  // Called as a statement starts, before its first instruction touches the file.
  static int on_statement(unsigned, void*, void*, void* sql) {
    if (action_() && std::strncmp(static_cast<const char*>(sql), "BEGIN IMMEDIATE", 15) == 0) {
      std::exchange(action_(), nullptr)();
    }
    return 0;
  }
};

}  // namespace nimbrel::testing
