#pragma once
// Waits for a condition another thread makes true, giving up after a time far beyond any slow
// machine, so that something that never happens fails its test instead of hanging it.
#include <chrono>
#include <thread>

namespace nimbrel::testing {

// True when `done` held before 30 seconds passed.
template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace nimbrel::testing
