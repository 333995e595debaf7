#pragma once
// Runs a writer in a forked child and kills it with SIGKILL at chosen moments, so a test can
// open what the writer left behind as the next start of the application would.
#include <cstdint>
#include <functional>
#include <string>

namespace nimbrel::testing {

// What the child tells its parent while it writes. Numbers are the writer's own generations:
// each acknowledged write stores a larger one.
class ChildReport {
 public:
  explicit ChildReport(int ready_fd, volatile std::int64_t* acknowledged)
      : ready_fd_(ready_fd), acknowledged_(acknowledged) {}
  // Set-up is over: the parent starts counting the delay now, or the child its SQLite steps.
  void ready();
  // The write of `generation` has returned successfully.
  void acknowledged(std::int64_t generation) { *acknowledged_ = generation; }
  // The write failed: the child ends with this reason instead of being killed.
  [[noreturn]] static void failed(const std::string& reason);

 private:
  int ready_fd_;
  volatile std::int64_t* acknowledged_;
};

struct KillOutcome {
  bool killed = false;             // SIGKILL ended it (false: it finished first)
  std::string failure;             // set when the child failed on its own
  std::int64_t acknowledged = -1;  // the last generation acknowledged, -1 for none
};

// How many kills one test makes and when: `rounds` delays growing from `min_us` to `max_us` in
// equal steps of their logarithm, each drawn within its step from a generator seeded with the
// crash seed plus `seed_offset` (each test its own). Short delays hit the first moments of a
// write on a fast disk, long ones reach several writes on a slow one. The crash seed is
// NIMBREL_CRASH_SEED when set (to replay a failure), else fixed.
//
// With `at_sqlite_steps`, round k kills the child instead just before the k-th change SQLite
// makes to a file after ready(), and the rounds go on until a child finishes first: every step
// of the writer's database writes is hit once. `rounds` is then the most steps it may take.
struct KillPlan {
  int rounds = 0;
  unsigned min_us = 50, max_us = 200'000;
  std::uint32_t seed_offset = 0;
  bool at_sqlite_steps = false;
};

// What the writer does in the child, which never returns into the caller's code.
using KillWriter = std::function<void(ChildReport& report)>;

// Looks at what a killed (or finished) writer left, as the next start would, with gtest
// assertions; sets `landed` when the data found is newer than the last acknowledged write.
using KillCheck = std::function<void(const KillOutcome& outcome, bool& landed)>;

// For each delay of the plan: forks, runs `writer` in the child, waits for its ready(), sleeps
// the delay and kills it (it may end by itself first), then runs `check`. Stops at the first
// failure, naming the seed and round that replay it; prints where the kills landed.
void run_kill_rounds(const KillPlan& plan, const KillWriter& writer, const KillCheck& check);

}  // namespace nimbrel::testing
