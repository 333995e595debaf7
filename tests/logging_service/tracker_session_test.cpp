// status, touch, lock, enroll, delete, forget and the clock-jump guard.
#include <gtest/gtest.h>

#include <ostream>

#include "logging_service/tracker_session.hpp"
#include "tracker_fixture.hpp"

namespace nimbrel::logging_service::testing {
namespace {

using common::Code;

TEST_F(TrackerTest, StatusAndTouchNeverAnswerUnlockedAndTouchNeedsTheLease) {
  const TrackerResponse unlocked = enrolled();
  ASSERT_EQ(unlocked.state, TrackerState::unlocked);
  ASSERT_TRUE(unlocked.lease.has_value());
  // The lease is a 36-character UUID with the version digit 4 at index 14.
  EXPECT_EQ(unlocked.lease->size(), 36u);
  EXPECT_EQ((*unlocked.lease)[14], '4');

  // Even while a session is open, status and touch report locked with no records or lease.
  for (auto request : {TrackerRequest(StatusRequest{}), TrackerRequest(TouchRequest{*unlocked.lease})}) {
    auto answer = run(std::move(request));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->state, TrackerState::locked);
    EXPECT_EQ(answer->revision, unlocked.revision);
    EXPECT_FALSE(answer->records.has_value());
    EXPECT_FALSE(answer->lease.has_value());
  }
  EXPECT_EQ(failure(run(TouchRequest{*unlocked.lease + "x"})), Code::locked);
  // The session survived all of it.
  EXPECT_TRUE(run(SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records}).ok());
}

TEST_F(TrackerTest, LockWritesANewEpochEvenWhenOffAndKeepsThePendingExport) {
  const VaultMeta before = meta();
  // The tracker is still off here. Lock still writes a new epoch and keeps the revision, and it
  // drops a pending restore but not a pending export.
  state.pending_export = PendingExport{"text", uptime};
  state.pending_restore = PendingRestore{"token", before.revision, records_with_logs({})};
  auto locked = run(LockRequest{});
  ASSERT_TRUE(locked.ok());
  EXPECT_EQ(locked->state, TrackerState::off);
  EXPECT_EQ(locked->revision, before.revision);
  EXPECT_NE(meta().epoch, before.epoch);
  EXPECT_TRUE(state.pending_export.has_value());
  EXPECT_FALSE(state.pending_restore.has_value());
}

TEST_F(TrackerTest, EnrollWithoutConsentIsDeniedAndWritesNothing) {
  const VaultMeta before = meta();
  state.pending_export = PendingExport{"text", uptime};
  // Enroll without consent is denied before anything is written, and it drops the pending export.
  EXPECT_EQ(failure(run(EnrollRequest{before.revision, common::SecureString(kPassphrase), false})), Code::denied);
  EXPECT_TRUE(same_row(meta(), before));
  EXPECT_FALSE(state.pending_export.has_value());
}

TEST_F(TrackerTest, EnrollOverSealedColumnsConflictsAndLeavesTheTrackerLocked) {
  const TrackerResponse unlocked = enrolled();
  const VaultMeta before = meta();
  // Enroll over an existing sealed row conflicts, and the open session is closed, so the old lease
  // answers locked.
  EXPECT_EQ(failure(run(EnrollRequest{unlocked.revision, common::SecureString(kOtherPassphrase), true})),
            Code::conflict);
  EXPECT_TRUE(same_row(meta(), before));
  EXPECT_EQ(failure(run(SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records})), Code::locked);
}

TEST_F(TrackerTest, ARandomSourceThatFailsAtTheLeaseLeavesTheTrackerLocked) {
  // Salt, revision, epoch and nonce are drawn; the lease is the fifth draw.
  int draws_left = 4;
  // Counts draws and fails every draw after the fourth.
  state.random = [&draws_left, source = common::crypto::system_random()](std::span<unsigned char> bytes) {
    return draws_left-- > 0 && source(bytes);
  };
  EXPECT_EQ(failure(run(EnrollRequest{revision(), common::SecureString(kPassphrase), true})), Code::unavailable);
  EXPECT_FALSE(state.session.has_value());
  EXPECT_FALSE(state.lease.has_value());
  // The row ends up sealed even though no session or lease is left.
  EXPECT_TRUE(meta().sealed.has_value());
}

TEST_F(TrackerTest, DeleteDropsPendingWorkBeforeTheLeaseCheckAndTheSessionAfterIt) {
  const TrackerResponse unlocked = enrolled();
  state.pending_export = PendingExport{"text", uptime};
  state.pending_restore = PendingRestore{"token", unlocked.revision, *unlocked.records};
  // A wrong lease still clears the pending export and restore, but the session stays.
  EXPECT_EQ(failure(run(DeleteRequest{unlocked.revision, "not the lease"})), Code::locked);
  EXPECT_FALSE(state.pending_export.has_value());
  EXPECT_FALSE(state.pending_restore.has_value());
  EXPECT_TRUE(state.session.has_value());

  const VaultMeta before = meta();
  // With the right lease and a stale revision, delete conflicts and leaves the row, yet it ends
  // the session.
  EXPECT_EQ(failure(run(DeleteRequest{"stale", *unlocked.lease})), Code::conflict);
  EXPECT_TRUE(same_row(meta(), before));
  EXPECT_FALSE(state.session.has_value());
  EXPECT_FALSE(state.lease.has_value());

  auto again = run(UnlockRequest{before.revision, common::SecureString(kPassphrase)});
  ASSERT_TRUE(again.ok());
  auto deleted = run(DeleteRequest{again->revision, *again->lease});
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted->state, TrackerState::off);
  // A successful delete clears the sealed columns and moves the revision.
  EXPECT_NE(deleted->revision, again->revision);
  EXPECT_EQ(deleted->revision, revision());
  EXPECT_FALSE(meta().sealed.has_value());
}

TEST_F(TrackerTest, ForgetNeedsTheExactPhraseAndTheStoredRevision) {
  const TrackerResponse unlocked = enrolled();
  // The phrase is compared exactly, so lowercase is denied.
  EXPECT_EQ(failure(run(ForgetRequest{unlocked.revision, "delete local logs"})), Code::denied);
  // The lease went with the refused attempt; the row did not.
  EXPECT_EQ(failure(run(TouchRequest{*unlocked.lease})), Code::locked);
  EXPECT_TRUE(meta().sealed.has_value());

  EXPECT_EQ(failure(run(ForgetRequest{"stale", "DELETE LOCAL LOGS"})), Code::conflict);
  EXPECT_TRUE(meta().sealed.has_value());

  // Forget needs no lease, only the stored revision and the phrase.
  auto forgotten = run(ForgetRequest{unlocked.revision, "DELETE LOCAL LOGS"});
  ASSERT_TRUE(forgotten.ok());
  EXPECT_EQ(forgotten->state, TrackerState::off);
  EXPECT_NE(forgotten->revision, unlocked.revision);
  EXPECT_FALSE(meta().sealed.has_value());
  EXPECT_FALSE(state.session.has_value());
}

// One parameter case: how far each clock moves before the save and whether the guard should lock.
// wall_step_ms is signed so the wall clock can step back.
struct ClockStep {
  const char* name;
  Uptime uptime_step;
  std::int64_t wall_step_ms;
  bool locks;
};

void PrintTo(const ClockStep& step, std::ostream* out) { *out << step.name; }

class ClockJumpGuard : public TrackerTest, public ::testing::WithParamInterface<ClockStep> {};

TEST_P(ClockJumpGuard, LocksBeforeTheRequestOnlyPastTheLimits) {
  const TrackerResponse unlocked = enrolled();
  const ClockStep step = GetParam();
  // The signed round trip lets a step of -1 move the wall clock back by one millisecond. These
  // steps replace run's one-second step.
  now_ms = static_cast<std::uint64_t>(static_cast<std::int64_t>(now_ms) + step.wall_step_ms);
  uptime += step.uptime_step;
  auto saved =
      handle_request(state, SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records}, now_ms, uptime);
  // Up to 15 s of uptime or 15,000 ms of wall time forward keeps the session. One millisecond more
  // on either, or any wall step back, locks it.
  if (step.locks) {
    EXPECT_EQ(failure(saved), Code::locked);
    EXPECT_FALSE(state.lease.has_value());
  } else {
    EXPECT_TRUE(saved.ok());
  }
  // Both clocks are recorded as the new tick whether or not the guard locked.
  EXPECT_EQ(state.last_tick_wall_ms, now_ms);
  EXPECT_EQ(state.last_tick_uptime, uptime);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ClockJumpGuard,
    ::testing::Values(ClockStep{"UptimeExactlyFifteenSeconds", 15s, 0, false},
                      ClockStep{"UptimeOneMillisecondMore", 15s + 1ms, 0, true},
                      ClockStep{"WallExactly15000", 0s, 15'000, false},
                      ClockStep{"Wall15001", 0s, 15'001, true},
                      ClockStep{"WallOneMillisecondBack", 0s, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackerTest, WithoutALeaseNoJumpLocks) {
  const std::string epoch = meta().epoch;
  // With no lease, a wall step back of 60 s and an hour of uptime neither lock nor write a new
  // epoch, but the tick still moves.
  EXPECT_TRUE(handle_request(state, StatusRequest{}, now_ms - 60'000, uptime + 3600s).ok());
  EXPECT_EQ(meta().epoch, epoch);
  EXPECT_EQ(state.last_tick_wall_ms, now_ms - 60'000);
}

TEST(TakeTick, AnUptimeBelowTheLastTickCountsAsNoGap) {
  VaultState state;
  state.last_tick_uptime = 100s;
  state.last_tick_wall_ms = 1'000'000;
  // An uptime of 50 s, below the stored 100 s, is taken as no gap and simply stored. From there,
  // 15.001 s more of uptime is past the limit.
  EXPECT_FALSE(take_tick(state, 1'000'500, 50s));
  EXPECT_EQ(state.last_tick_uptime, 50s);
  EXPECT_TRUE(take_tick(state, 1'000'500, 50s + 15001ms));
}

}  // namespace
}  // namespace nimbrel::logging_service::testing
