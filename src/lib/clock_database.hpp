/*
 * Owns one SQLite connection handle: a move hands the pointer over and leaves the source null, so
 * only one object ever closes it.
 */
#pragma once
// The open connection to "clock.sqlite". Move-only; closes the connection when dropped.
#include <sqlite3.h>

#include <utility>

namespace nimbrel::lib {

class ClockDatabase {
 public:
  explicit ClockDatabase(sqlite3* connection) : connection_(connection) {}
  ClockDatabase(ClockDatabase&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  // Swaps instead of closing, so the handle held here before is closed when `other` is destroyed.
  ClockDatabase& operator=(ClockDatabase&& other) noexcept {
    std::swap(connection_, other.connection_);
    return *this;
  }
  ClockDatabase(const ClockDatabase&) = delete;
  ClockDatabase& operator=(const ClockDatabase&) = delete;
  ~ClockDatabase() {
    if (connection_ != nullptr) sqlite3_close(connection_);
  }

  sqlite3* handle() const { return connection_; }

 private:
  sqlite3* connection_;
};

}  // namespace nimbrel::lib
