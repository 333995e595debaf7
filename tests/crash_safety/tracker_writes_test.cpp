// The tracker's vault and its exported backups survive a kill at any moment of their writes: the
// next start unlocks the last acknowledged records or the ones being saved, never neither.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crash_safety/kill_rounds.hpp"
#include "crash_safety/shell_process.hpp"
#include "crash_safety/tracker_process.hpp"
#include "crash_safety/writer_temporaries.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::testing {
namespace {

using common::Json;

// The writer saves generation after generation, acknowledging each, until it is killed. The next
// unlock must show the last acknowledged generation or the one after it.
TEST(CrashSafety, VaultSaveKeepsThePreviousOrTheNewRecords) {
  TempDir folder;
  enroll(folder.path());
  // The generation found by the previous check; it is used as the base when a round acknowledges
  // nothing.
  std::int64_t before = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    auto unlocked = unlock(*shell);
    if (!unlocked.failure.empty()) ChildReport::failed(unlocked.failure);
    report.ready();
    // Starts one past what the vault holds, and each save builds on the session the previous save
    // returned.
    for (std::int64_t generation = unlocked.generation + 1;; ++generation) {
      unlocked = save(*shell, unlocked, generation);
      if (!unlocked.failure.empty()) ChildReport::failed(unlocked.failure);
      report.acknowledged(generation);
    }
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    auto next = start_shell(folder.path());
    ASSERT_TRUE(next);
    const auto unlocked = unlock(*next);
    ASSERT_EQ(unlocked.failure, "");
    // For example, an acknowledgement of 7 allows 7 or 8; with no acknowledgement, the previous
    // round's find is the base.
    const std::int64_t base = outcome.acknowledged >= 0 ? outcome.acknowledged : before;
    ASSERT_TRUE(unlocked.generation == base || unlocked.generation == base + 1)
        << "found generation " << unlocked.generation << "; the last acknowledged was " << base;
    landed = unlocked.generation > base;
    // The next round's writer unlocks this same vault and continues from it.
    before = unlocked.generation;
  };
  run_kill_rounds({.rounds = 16, .seed_offset = 3}, writer, check);
}

// An export of the records of `generation`, made in an unlocked start, ready to be saved.
struct PreparedExport {
  std::string backup;  // as the page hands it to `logging_save_backup`
  std::string bytes;   // as the file holds it
  std::string failure;
};

// Unlocks, saves `generation`, exports with the saved revision, and decodes the export. It returns
// at the first step that fails, with its reason.
PreparedExport export_records_at(ShellApp& shell, std::int64_t generation) {
  const auto unlocked = unlock(shell);
  if (!unlocked.failure.empty()) return {.failure = unlocked.failure};
  const auto saved = save(shell, unlocked, generation);
  if (!saved.failure.empty()) return {.failure = saved.failure};
  const auto exported = tracker(
      shell, {{"op", "export"}, {"expected", saved.revision}, {"lease", unlocked.lease}, {"secret", kSecret}});
  if (!exported.ok()) return {.failure = "export: " + exported.text};
  PreparedExport prepared{.backup = exported.value->at("backup").get<std::string>()};
  // The decoded bytes are what the saved file must equal; the check compares against them.
  const auto bytes = record_backup::decode_log_export(prepared.backup);
  if (!bytes) return {.failure = "the export does not decode"};
  prepared.bytes.assign(bytes->begin(), bytes->end());
  return prepared;
}

ShellReply save_export(ShellApp& shell, const std::filesystem::path& target, const PreparedExport& prepared) {
  // The fake save dialog answers with `target`, so the command writes there without a prompt.
  shell.dialogs.save_answer = target;
  return shell_call(shell, "logging_save_backup", {{"contents", json_text(prepared.backup)}});
}

// Each round saves a freshly exported backup over the previous one. Afterwards the target must be
// the whole old file, the whole new file, or absent only if it never existed.
TEST(CrashSafety, ExportSaveKeepsThePreviousOrTheNewBackup) {
  TempDir folder;
  enroll(folder.path());
  const auto target = folder.path() / "logs.nblog";
  const auto expected_file = folder.path() / "expected.nblog";
  // The round's generation (each round exports different records, so the new file differs from
  // the old one), and the backup it may replace.
  std::int64_t generation = 1;
  // These describe the target as the previous check left it; the check compares the new find
  // against them.
  bool existed = false;
  std::string previous;
  int rounds_leaving_temporaries = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    const auto prepared = export_records_at(*shell, generation);
    if (!prepared.failure.empty()) ChildReport::failed(prepared.failure);
    // The expected bytes are written before ready(), so they exist for the check whatever the kill
    // interrupts; the check removes them again.
    put_file(expected_file, prepared.bytes);
    report.ready();
    const auto written = save_export(*shell, target, prepared);
    // The command answers the text "true" on success.
    if (!written.ok() || written.text != "true") ChildReport::failed("logging_save_backup: " + written.text);
    report.acknowledged(generation);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const std::string expected = file_bytes(expected_file);
    std::filesystem::remove(expected_file);
    // Each round's generation is used once, so the next round's file differs from this one.
    const std::int64_t written = generation++;
    // Leftover temporaries are only counted here; the final save must clear them.
    if (!writer_temporaries(folder.path()).empty()) ++rounds_leaving_temporaries;
    ASSERT_FALSE(expected.empty());
    if (!std::filesystem::exists(target)) {
      ASSERT_FALSE(existed) << "the previous backup is gone";
      // A missing file is acceptable only if this round's backup was never acknowledged.
      ASSERT_LT(outcome.acknowledged, written) << "an acknowledged backup is missing";
      return;
    }
    const std::string found = file_bytes(target);
    // Anything that is neither the exact new bytes nor the exact previous file is a torn write.
    ASSERT_TRUE(found == expected || (existed && found == previous))
        << "found " << found.size() << " bytes that are neither the previous backup nor the new one";
    if (outcome.acknowledged == written) {
      ASSERT_EQ(found, expected);
    }
    // Landed means the new file is in place though the writer died before acknowledging it.
    landed = found == expected && outcome.acknowledged != written;
    existed = true;
    previous = found;
  };
  run_kill_rounds({.rounds = 12, .max_us = 100'000, .seed_offset = 4}, writer, check);
  if (HasFailure()) return;

  // The next save of an export removes what the killed ones left in the folder.
  auto next = start_shell(folder.path());
  ASSERT_TRUE(next);
  const auto prepared = export_records_at(*next, generation);
  ASSERT_EQ(prepared.failure, "");
  ASSERT_EQ(save_export(*next, target, prepared).text, "true");
  // After one more save, no temporary files from the killed writers remain.
  EXPECT_EQ(writer_temporaries(folder.path()), std::vector<std::string>{});
  std::printf("%d kills left a temporary file, removed by the next save\n", rounds_leaving_temporaries);

  // What is left opens with the passphrase and holds whole records.
  const std::string found = file_bytes(target);
  ASSERT_EQ(found, prepared.bytes);
  // The file must open with the passphrase and hold the records of the final generation.
  auto opened = record_backup::open_log_export(
      std::span(reinterpret_cast<const unsigned char*>(found.data()), found.size()), kSecret, kShellNow);
  ASSERT_TRUE(opened) << static_cast<int>(opened.error());
  EXPECT_EQ(generation_of_records(*opened), generation);
}

}  // namespace
}  // namespace nimbrel::testing
