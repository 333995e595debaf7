// The tracker's writes that change its state or its passphrase survive a kill at any moment: the
// next start finds the tracker as it was or as the operation leaves it, whole, and a passphrase
// it was given opens it; never a vault that no passphrase opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "crash_safety/kill_rounds.hpp"
#include "crash_safety/shell_process.hpp"
#include "crash_safety/tracker_process.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::testing {
namespace {

// Enrolment is killed at any moment, from the very first start. The next start must find the
// tracker either off, which is allowed only when nothing was acknowledged, or enrolled at
// generation 0, since enrolment saves no records.
TEST(CrashSafety, EnrolmentLeavesTheTrackerOffOrEnrolled) {
  TempDir folder;
  // Each round enrols in a folder of its own, from the first start on, so the kills also reach
  // the creation of the databases.
  int round = 0;
  // Reads `round` by reference, so the writer and the check see the same folder only while `round`
  // is unchanged; the check therefore inspects the folder before it increments `round`.
  const auto round_folder = [&] { return folder.path() / std::to_string(round); };
  const auto writer = [&](ChildReport& report) {
    report.ready();
    auto shell = start_shell(round_folder());
    if (!shell) ChildReport::failed("the shell did not build");
    const auto enrolled = enroll(*shell);
    if (!enrolled.failure.empty()) ChildReport::failed(enrolled.failure);
    // This is the only acknowledgement, sent once enrol has answered without failure; the check
    // treats -1 as no acknowledgement at all.
    report.acknowledged(1);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    // Must come before `++round`, otherwise it would look at the next round's empty folder.
    const NextStart found = next_start(round_folder(), {kSecret});
    ++round;
    ASSERT_EQ(found.failure, "");
    // An off tracker is acceptable only when the kill came before the acknowledgement.
    if (found.off) {
      EXPECT_EQ(outcome.acknowledged, -1) << "an acknowledged enrolment is gone";
      return;
    }
    EXPECT_EQ(found.generation, 0);
    // The round counts as landed when enrolment reached the disk though the writer died before
    // acknowledging it.
    landed = outcome.acknowledged == -1;
  };
  run_kill_rounds({.rounds = 400, .at_sqlite_steps = true}, writer, check);
}

// Passphrase changes alternate between two passphrases. The next start is tried with both the
// current and the next passphrase, and exactly one must open the vault with its records whole.
TEST(CrashSafety, PassphraseChangeKeepsTheOldOrTheNewPassphrase) {
  TempDir folder;
  {
    // A scoped shell enrols and saves generation 1, so every round has records whose survival can
    // be checked.
    auto shell = start_shell(folder.path());
    ASSERT_TRUE(shell);
    const auto enrolled = enroll(*shell);
    ASSERT_EQ(enrolled.failure, "");
    ASSERT_EQ(save(*shell, enrolled, 1).failure, "");
  }
  // Change n sets passphrase n % 2; `changes` is the number the vault has taken. Each child makes
  // the next one.
  const auto secret = [](std::int64_t n) -> std::string { return n % 2 ? kOtherSecret : kSecret; };
  // Only the check advances this count, by `opened_by`, so the writer always unlocks with
  // secret(changes). For example, after three changes that took, it unlocks with kOtherSecret and
  // sets kSecret.
  std::int64_t changes = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    // The unlock happens before ready(), so kills fall in the change itself rather than in the
    // unlock.
    auto session = unlock(*shell, secret(changes));
    if (!session.failure.empty()) ChildReport::failed(session.failure);
    report.ready();
    const std::int64_t n = changes + 1;
    // `old` is secret(n - 1), the same passphrase the session was unlocked with.
    const auto changed = unlocked_from(tracker(*shell, {{"op", "change-secret"},
                                                        {"expected", session.revision},
                                                        {"lease", session.lease},
                                                        {"old", secret(n - 1)},
                                                        {"secret", secret(n)}}),
                                       "change-secret");
    if (!changed.failure.empty()) ChildReport::failed(changed.failure);
    report.acknowledged(n);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    // The list puts the current passphrase first and the next one second, so `opened_by` 1 stands
    // for the next passphrase.
    const NextStart found = next_start(folder.path(), {secret(changes), secret(changes + 1)});
    ASSERT_EQ(found.failure, "");
    ASSERT_FALSE(found.off);
    // Generation 1, saved in setup, must survive every change unaltered.
    EXPECT_EQ(found.generation, 1) << "the records did not come through whole";
    // For example, with changes 3, an acknowledgement of 4 means change 4 finished, so only the
    // next passphrase may open the vault.
    if (outcome.acknowledged > changes) {
      EXPECT_EQ(found.opened_by, 1) << "an acknowledged change is gone";
    }
    // A round lands when the new passphrase took effect without being acknowledged.
    landed = found.opened_by == 1 && outcome.acknowledged <= changes;
    changes += found.opened_by;
  };
  run_kill_rounds({.rounds = 400, .at_sqlite_steps = true}, writer, check);
}

// Forget is killed on a locked tracker. The next start finds it either off, or still enrolled with
// exactly the records it held; it is never half-forgotten.
TEST(CrashSafety, ForgetLeavesTheTrackerLockedWholeOrOff) {
  TempDir folder;
  // The records the tracker holds until it is forgotten; each new enrolment saves the next ones.
  std::int64_t generation = 0;
  // Runs once before the rounds and again after every forget that reached the disk, so each round
  // has an enrolled tracker with records to forget.
  const auto enrol_with_records = [&] {
    auto shell = start_shell(folder.path());
    ASSERT_TRUE(shell);
    const auto enrolled = enroll(*shell);
    ASSERT_EQ(enrolled.failure, "");
    ASSERT_EQ(save(*shell, enrolled, ++generation).failure, "");
  };
  enrol_with_records();
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    // The status revision is passed as `expected` to forget; no unlock is needed.
    const auto status = tracker(*shell, {{"op", "status"}});
    if (!status.ok()) ChildReport::failed("status: " + status.text);
    report.ready();
    const auto forgotten = tracker(
        *shell, {{"op", "forget"}, {"expected", status.value->at("revision")}, {"confirmation", "DELETE LOCAL LOGS"}});
    // Success requires both an ok reply and a reported state of "off".
    if (!forgotten.ok() || forgotten.value->at("state") != "off") ChildReport::failed("forget: " + forgotten.text);
    report.acknowledged(1);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const NextStart found = next_start(folder.path(), {kSecret});
    ASSERT_EQ(found.failure, "");
    // The tracker is still there, so the forget must not have been acknowledged, and the records
    // must be those of the latest enrolment.
    if (!found.off) {
      EXPECT_EQ(outcome.acknowledged, -1) << "an acknowledged forget left the records";
      EXPECT_EQ(found.generation, generation) << "the records did not stay whole";
      return;
    }
    landed = outcome.acknowledged == -1;
    // For example, after the first landed forget the tracker is re-enrolled with generation 2.
    enrol_with_records();
  };
  run_kill_rounds({.rounds = 400, .at_sqlite_steps = true}, writer, check);
}

// Each round restores the backup of the generation the vault does not hold, so every restore
// changes the records. The next start must show one of the two generations, and the restored one
// if it was acknowledged.
TEST(CrashSafety, RestoreKeepsTheCurrentOrTheRestoredRecords) {
  TempDir folder;
  // Two backups, of the records of generations 1 and 2; the vault holds 2, and each round
  // restores the other one.
  std::string backups[3];
  {
    auto shell = start_shell(folder.path());
    ASSERT_TRUE(shell);
    auto session = enroll(*shell);
    ASSERT_EQ(session.failure, "");
    for (std::int64_t generation : {1, 2}) {
      // Each save returns the updated session, so the export that follows passes the current
      // revision.
      session = save(*shell, session, generation);
      ASSERT_EQ(session.failure, "");
      const auto exported = tracker(
          *shell,
          {{"op", "export"}, {"expected", session.revision}, {"lease", session.lease}, {"secret", kSecret}});
      ASSERT_TRUE(exported.ok()) << exported.text;
      backups[generation] = exported.value->at("backup").get<std::string>();
    }
  }
  // The generation the vault holds, as the last check found it; setup leaves it at 2.
  std::int64_t stored = 2;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    const auto session = unlock(*shell);
    if (!session.failure.empty()) ChildReport::failed(session.failure);
    // The preview runs before ready(), so kills fall only in the restore; its token is what
    // restore consumes.
    const auto previewed = tracker(*shell, {{"op", "preview-restore"},
                                            {"expected", session.revision},
                                            {"lease", session.lease},
                                            {"secret", kSecret},
                                            {"backup", backups[3 - stored]}});
    if (!previewed.ok()) ChildReport::failed("preview-restore: " + previewed.text);
    report.ready();
    const auto restored = unlocked_from(tracker(*shell, {{"op", "restore"},
                                                         {"expected", session.revision},
                                                         {"lease", session.lease},
                                                         {"token", previewed.value->at("preview").at("token")}}),
                                        "restore");
    if (!restored.failure.empty()) ChildReport::failed(restored.failure);
    // The restore must report the generation of the backup it was given.
    if (restored.generation != 3 - stored) ChildReport::failed("restore answered other records");
    report.acknowledged(restored.generation);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const NextStart found = next_start(folder.path(), {kSecret});
    ASSERT_EQ(found.failure, "");
    ASSERT_FALSE(found.off);
    // For example, with stored 2 only generation 2 or 1 is acceptable.
    ASSERT_TRUE(found.generation == stored || found.generation == 3 - stored)
        << "found generation " << found.generation << "; it held " << stored;
    if (outcome.acknowledged >= 0) {
      EXPECT_EQ(found.generation, outcome.acknowledged) << "an acknowledged restore is gone";
    }
    // A round lands when the records switched without an acknowledgement. `stored` then follows
    // what was found, so the next round restores the other backup.
    landed = found.generation != stored && outcome.acknowledged < 0;
    stored = found.generation;
  };
  run_kill_rounds({.rounds = 400, .at_sqlite_steps = true}, writer, check);
}

}  // namespace
}  // namespace nimbrel::testing
