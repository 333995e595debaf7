#pragma once
// Runs a writer in a forked child and kills it with SIGKILL at a chosen moment, so a test can
// open what the writer left behind as the next start of the application would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel::testing {

// What the child tells its parent while it writes. Numbers are the writer's own generations:
// each acknowledged write stores a larger one.
class ChildReport {
 public:
  explicit ChildReport(int ready_fd, volatile std::int64_t* acknowledged)
      : ready_fd_(ready_fd), acknowledged_(acknowledged) {}
  // Set-up is over: the parent starts counting the delay now.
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

// Where the kills of one test landed, printed so a run shows that they reached the writes.
struct KillTally {
  int before_first = 0;  // no write acknowledged yet
  int in_flight = 0;     // the data found is newer than the last acknowledged
  int between = 0;       // the data found is the last acknowledged
  int finished = 0;      // the child ended before the kill
  void add(const KillOutcome& outcome, bool newer_than_acknowledged);
  std::string summary() const;
};

// Forks, runs `writer` in the child (which never returns into the caller's code), waits for its
// ready(), sleeps `delay_us` and kills it. The child may end by itself first.
KillOutcome kill_after(const std::function<void(ChildReport&)>& writer, unsigned delay_us);

// Delays for `rounds` kills, growing from `min_us` to `max_us` in equal steps of their logarithm,
// each drawn within its step from a generator with `seed`: short delays hit the first moments of
// a write on a fast disk, long ones reach several writes on a slow one.
std::vector<unsigned> kill_delays(std::uint32_t seed, int rounds, unsigned min_us, unsigned max_us);

// The seed of every crash test: NIMBREL_CRASH_SEED when set (to replay a failure), else fixed.
std::uint32_t crash_seed();

}  // namespace nimbrel::testing
