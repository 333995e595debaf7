/*
 * Counts live NoCoreDumps under one mutex: the first to acquire saves the dumpable setting and
 * clears it, and the last to release restores the saved one.
 */
#include "common/core_dumps.hpp"

#include <sys/prctl.h>

#include <mutex>

namespace nimbrel::common {
namespace {

std::mutex holders_mutex;
int holders = 0;
int dumpable_before = 1;

void acquire() {
  const std::lock_guard lock(holders_mutex);
  if (holders++ == 0) {
    const int now = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    // A failed query (negative) is remembered as dumpable, 1.
    dumpable_before = now < 0 ? 1 : now;
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  }
}

void release() {
  const std::lock_guard lock(holders_mutex);
  if (--holders == 0) ::prctl(PR_SET_DUMPABLE, dumpable_before, 0, 0, 0);
}

}  // namespace

NoCoreDumps::NoCoreDumps() : held_(true) { acquire(); }

NoCoreDumps::~NoCoreDumps() {
  if (held_) release();
}

NoCoreDumps::NoCoreDumps(const NoCoreDumps&) : held_(true) { acquire(); }

NoCoreDumps::NoCoreDumps(NoCoreDumps&& other) noexcept : held_(other.held_) { other.held_ = false; }

NoCoreDumps& NoCoreDumps::operator=(const NoCoreDumps&) {
  if (!held_) acquire();
  held_ = true;
  return *this;
}

NoCoreDumps& NoCoreDumps::operator=(NoCoreDumps&& other) noexcept {
  if (this == &other) return *this;
  // When both hold, one count is surplus, so one is released; the target then holds and the source
  // holds nothing.
  if (held_ && other.held_) release();
  held_ = held_ || other.held_;
  other.held_ = false;
  return *this;
}

}  // namespace nimbrel::common
