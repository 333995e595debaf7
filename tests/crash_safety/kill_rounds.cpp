/*
 * Runs crash rounds for the tests: kill_delays spreads seeded delays over a logarithmic range, and
 * for each round kill_after forks a child that runs the writer, signals readiness over a pipe and
 * records its last acknowledged generation in an anonymous shared mapping. The parent sends
 * SIGKILL after the delay, or the child kills itself at a counted SQLite step, and the wait status
 * decides whether it was killed, finished or failed. run_kill_rounds passes each outcome to the
 * check, tallies where the kill fell and stops at the first failure.
 */
#include "crash_safety/kill_rounds.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <random>
#include <vector>

#include "crash_safety/sqlite_steps.hpp"

namespace nimbrel::testing {
namespace {

// Exit code of a child that gives up through ChildReport::failed; being nonzero, the parent
// reports it as a failure rather than a finish.
constexpr int kChildFailed = 3;

void sleep_us(unsigned delay_us) {
  timespec left{static_cast<time_t>(delay_us / 1'000'000), static_cast<long>(delay_us % 1'000'000) * 1000};
  // nanosleep writes the unslept remainder back into left, so after a signal interruption only the
  // rest of the delay is slept.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Forks and runs `writer` in the child; once it is ready, kills it after `moment` microseconds,
// or, with `at_sqlite_steps`, lets it kill itself before its SQLite file step `moment`.
KillOutcome kill_after(const KillWriter& writer, unsigned moment, bool at_sqlite_steps) {
  KillOutcome outcome;
  // Shared with the child, so the last acknowledged generation survives its death.
  void* shared = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    outcome.failure = "mmap failed";
    return outcome;
  }
  auto* acknowledged = static_cast<volatile std::int64_t*>(shared);
  *acknowledged = -1;
  int ready[2];
  if (::pipe(ready) != 0) {
    ::munmap(shared, sizeof(std::int64_t));
    outcome.failure = "pipe failed";
    return outcome;
  }
  // Flushes stdio buffers before fork so text buffered in the parent is not written a second time
  // by the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // The counting hook goes in before the writer opens any database, so every connection the
    // child opens is counted.
    if (at_sqlite_steps) kill_before_sqlite_step(static_cast<int>(moment));
    ChildReport report(ready[1], acknowledged);
    try {
      writer(report);
    } catch (const std::exception& error) {
      ChildReport::failed(error.what());
    } catch (...) {
      ChildReport::failed("unknown exception");
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  if (pid < 0) {
    ::close(ready[0]);
    ::munmap(shared, sizeof(std::int64_t));
    outcome.failure = "fork failed";
    return outcome;
  }
  char byte = 0;
  ssize_t got;
  // Blocks until the ready byte: got is 1 then, or 0 when the child ended first, which happens
  // only because the parent's copy of the write end is already closed.
  while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  // In step mode no signal is sent; the child ends itself at its chosen step, so the parent only
  // waits.
  if (got == 1 && !at_sqlite_steps) {
    sleep_us(moment);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Read after waitpid, when the child can no longer change it, so it holds the last generation
  // acknowledged before death.
  outcome.acknowledged = *acknowledged;
  ::munmap(shared, sizeof(std::int64_t));
  // Any other signal or a nonzero exit, including kChildFailed, is a failure; so is a clean exit
  // that never sent the ready byte.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    outcome.killed = true;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome.failure = "the child failed before it was killed (exit status " + std::to_string(status) + ")";
  } else if (got != 1) {
    outcome.failure = "the child ended without getting ready";
  }
  return outcome;
}

// Where the kills of one test landed, printed so a run shows that they reached the writes.
struct KillTally {
  int before_first = 0;  // no write acknowledged yet
  int in_flight = 0;     // the data found is newer than the last acknowledged
  int between = 0;       // the data found is the last acknowledged
  int finished = 0;      // the child ended before the kill

  // Order matters: a child that was not killed counts only as finished, and a landed write counts
  // as in flight even when nothing had been acknowledged yet.
  void add(const KillOutcome& outcome, bool landed) {
    if (!outcome.killed) {
      ++finished;
    } else if (landed) {
      ++in_flight;
    } else if (outcome.acknowledged < 0) {
      ++before_first;
    } else {
      ++between;
    }
  }

  std::string summary() const {
    return "kills: " + std::to_string(in_flight) + " with a write in flight that landed, " + std::to_string(between) +
           " keeping the last acknowledged write, " + std::to_string(before_first) + " before any write returned; " +
           std::to_string(finished) + " children finished first";
  }
};

std::vector<unsigned> kill_delays(std::uint32_t seed, const KillPlan& plan) {
  std::mt19937 generator(seed);
  const double span = std::log(static_cast<double>(plan.max_us) / plan.min_us);
  std::vector<unsigned> delays;
  for (int round = 0; round < plan.rounds; ++round) {
    // The generator's raw output, so the same seed gives the same delays with any library.
    const double within = static_cast<double>(generator()) / 4294967296.0;
    // Delay k is min times (max/min) to the power (k + within)/rounds: with 50, 200000 and 100
    // rounds, round 0 falls between 50 and about 54 us and round 50 starts near 3162 us.
    delays.push_back(static_cast<unsigned>(plan.min_us * std::exp(span * (round + within) / plan.rounds)));
  }
  return delays;
}

std::uint32_t crash_seed() {
  // The variable is read as decimal; text strtoul cannot read gives seed 0 rather than an error.
  if (const char* given = std::getenv("NIMBREL_CRASH_SEED")) return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
  return 20'240'517;
}

}  // namespace

void ChildReport::ready() {
  // Counting starts before the byte is sent, so step 1 is the first file change after set-up and
  // the steps of building the shell are never counted.
  start_counting_sqlite_steps();
  const char byte = 'r';
  if (::write(ready_fd_, &byte, 1) != 1) failed("cannot tell the parent it is ready");
}

// Ends with _exit so the child skips exit handlers and destructors inherited from the test
// process, which is why stderr is flushed by hand first.
void ChildReport::failed(const std::string& reason) {
  std::fprintf(stderr, "crash child: %s\n", reason.c_str());
  std::fflush(stderr);
  ::_exit(kChildFailed);
}

void run_kill_rounds(const KillPlan& plan, const KillWriter& writer, const KillCheck& check) {
  KillTally tally;
  // Each test adds its own seed_offset, so tests draw different delays while the trace names only
  // the base seed needed to replay them.
  const auto delays = kill_delays(crash_seed() + plan.seed_offset, plan);
  for (int round = 0; round < plan.rounds; ++round) {
    // In step mode round r kills before step r + 1, so the rounds walk the writer's file steps
    // from the first onwards.
    const unsigned moment = plan.at_sqlite_steps ? static_cast<unsigned>(round + 1) : delays[round];
    SCOPED_TRACE(plan.at_sqlite_steps
                     ? "killed before SQLite file step " + std::to_string(moment)
                     : "replay with NIMBREL_CRASH_SEED=" + std::to_string(crash_seed()) + "; round " +
                           std::to_string(round) + ", killed " + std::to_string(moment) + " us after start");
    const KillOutcome outcome = kill_after(writer, moment, plan.at_sqlite_steps);
    // An ASSERT here returns from run_kill_rounds at once, so a mapping, pipe, fork or child
    // failure ends the test.
    ASSERT_EQ(outcome.failure, "");
    bool landed = false;
    check(outcome, landed);
    // check may fail through EXPECT as well as ASSERT, so the test's failure flag is read to stop
    // at the first bad round.
    if (::testing::Test::HasFailure()) return;
    tally.add(outcome, landed);
    // A child that finished before its step shows every step has already been hit once, so the
    // walk is complete.
    if (plan.at_sqlite_steps && !outcome.killed) {
      std::printf("%s\n", tally.summary().c_str());
      return;
    }
  }
  // Reached in step mode only when every round was killed, meaning the writer took more file steps
  // than rounds allows.
  if (plan.at_sqlite_steps) ADD_FAILURE() << "the writer takes more than " << plan.rounds << " SQLite file steps";
  std::printf("%s\n", tally.summary().c_str());
}

}  // namespace nimbrel::testing
