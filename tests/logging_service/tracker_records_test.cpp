// save, export, preview-restore and restore.
#include <gtest/gtest.h>

#include <string>

#include "common/crypto/key.hpp"
#include "record_backup/export_container.hpp"
#include "tracker_fixture.hpp"

namespace nimbrel::logging_service::testing {
namespace {

using common::Code;

TEST_F(TrackerTest, TwoSavesFromTheSameRevisionTheSecondConflicts) {
  const TrackerResponse unlocked = enrolled();
  const common::SecretJson records = records_with_logs({daily_log("2024-04-14", "UTC")});
  auto first = run(SaveRequest{unlocked.revision, *unlocked.lease, records});
  ASSERT_TRUE(first.ok());
  // A plain save keeps the session's lease and returns the stored document as sent.
  EXPECT_EQ(first->lease, unlocked.lease);
  EXPECT_EQ(first->records, records);
  const VaultMeta after_first = meta();
  EXPECT_EQ(after_first.revision, first->revision);

  // The first save moved the revision, so repeating it from the old revision conflicts. A wrong
  // lease answers locked, and a schemaVersion of 2 is invalid_data.
  EXPECT_EQ(failure(run(SaveRequest{unlocked.revision, *unlocked.lease, records})), Code::conflict);
  EXPECT_EQ(failure(run(SaveRequest{first->revision, "stale lease", records})), Code::locked);
  common::SecretJson broken = records;
  broken["schemaVersion"] = 2;
  EXPECT_EQ(failure(run(SaveRequest{first->revision, *unlocked.lease, broken})), Code::invalid_data);
  EXPECT_TRUE(same_row(meta(), after_first));
}

TEST_F(TrackerTest, ASaveAfterAnUnlockElsewhereAnswersLockedEvenWithTheRightRevision) {
  const TrackerResponse unlocked = enrolled();
  ASSERT_TRUE(run(SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records}).ok());
  // A second state over the same file unlocks: a new epoch.
  VaultState other = open_state(folder.path(), common::crypto::system_random(), now_ms, uptime);
  auto reopened = handle_request(other, UnlockRequest{revision(), common::SecureString(kPassphrase)}, now_ms, uptime);
  ASSERT_TRUE(reopened.ok());
  // The second state's unlock wrote a new epoch, so this state's session no longer matches the row
  // and answers locked although the revision is current.
  EXPECT_EQ(failure(run(SaveRequest{reopened->revision, *unlocked.lease, *unlocked.records})), Code::locked);
  EXPECT_EQ(meta().revision, reopened->revision);
}

TEST_F(TrackerTest, OnlyAKeyThatOpensTheRowMayReplaceIt) {
  const TrackerResponse unlocked = enrolled();
  // Another key seals the row anew under the same revision and epoch, as another program could.
  const VaultMeta before = meta();
  Salt salt{};
  ASSERT_TRUE(state.random(salt));
  auto other_key = common::crypto::derive_vault_key(kOtherPassphrase, salt);
  ASSERT_TRUE(other_key.ok());
  auto sealed = seal_records(records_with_logs({}), before.revision, salt, *other_key, state.random);
  ASSERT_TRUE(sealed.ok());
  // write_vault keeps the revision and epoch, so only the key inside the session differs from the
  // row.
  ASSERT_TRUE(write_vault(state.database, before.revision, before.epoch, *sealed).ok());
  const VaultMeta resealed = meta();

  // The save is refused with authentication because the session key no longer opens the stored
  // row, and the resealed row stays.
  EXPECT_EQ(failure(run(SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records})), Code::authentication);
  EXPECT_TRUE(same_row(meta(), resealed));
}

TEST_F(TrackerTest, SaveRetainsNinetyCalendarDaysInTheLogsZoneAcrossSummerTime) {
  // Berlin's today is 15 April (summer time); 90 days back is 16 January (winter time). Counting
  // 90 days of milliseconds from now would land on 15 January and keep the 16th.
  const TrackerResponse unlocked = enrolled();
  // A log dated exactly 90 calendar days back is dropped; one 89 days back is kept.
  const common::SecretJson expired = daily_log("2024-01-16", "Europe/Berlin");
  const common::SecretJson kept = daily_log("2024-01-17", "Europe/Berlin");
  auto saved = run(SaveRequest{unlocked.revision, *unlocked.lease, records_with_logs({expired, kept})});
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->records, records_with_logs({kept}));
}

// A document whose compact JSON text is exactly `size` bytes, from notes of three-byte characters.
common::SecretJson document_of_size(std::size_t size, std::uint64_t now_ms) {
  // A three-byte UTF-8 character, so text grows in steps of three bytes and the sizes below count
  // bytes, not characters.
  const std::string euro = "\xe2\x82\xac";
  auto note = [&](const std::string& text) {
    common::SecretJson entry = common::SecretJson::object();
    entry["schemaVersion"] = 2;
    entry["id"] = common::random_uuid_v4();
    entry["mode"] = "daily-window";
    entry["session"] = nullptr;
    entry["recordedAtMs"] = now_ms - 1000;
    entry["timeZone"] = "UTC";
    entry["kind"] = "note";
    entry["text"] = text;
    return entry;
  };
  std::string full;
  // Each full note carries 1500 such characters, 4500 bytes of text.
  for (int i = 0; i < 1500; ++i) full += euro;
  common::SecretJson records = records_with_logs({});
  records["entries"].push_back(note("a"));
  // base is the document with one note whose text is the single byte "a"; size must be at least
  // base.
  const std::size_t base = common::dump_secret(records).size();
  const std::size_t per_note = common::dump_secret(note(full)).size() + 1;  // with its comma
  const std::size_t notes = (size - base) / per_note;
  // The byte of "a" is already in base, so it is added back: if size - base is 2 * per_note + 7,
  // two full notes follow and the text is 8 bytes, two characters and two letters.
  const std::size_t rest = 1 + (size - base) % per_note;  // bytes of the last note's text
  std::string last;
  for (std::size_t i = 0; i < rest / 3; ++i) last += euro;
  last.append(rest % 3, 'a');
  // The first note is resized before the full notes are appended so that it stays at index 0,
  // which the size test extends by one byte.
  records["entries"].back()["text"] = last;
  for (std::size_t i = 0; i < notes; ++i) records["entries"].push_back(note(full));
  return records;
}

TEST_F(TrackerTest, ADocumentAtTheSizeLimitSavesAndOneByteMoreDoesNot) {
  constexpr std::size_t kLimit = 33'554'432;
  const TrackerResponse unlocked = enrolled();
  common::SecretJson largest = document_of_size(kLimit, now_ms);
  // Checks that the builder hit the size exactly, which also shows the three-byte characters are
  // dumped raw and not escaped.
  ASSERT_EQ(common::dump_secret(largest).size(), kLimit);
  common::SecretJson too_large = largest;
  // Appending one ASCII letter to the first note adds exactly one byte.
  too_large["entries"][0]["text"] = too_large["entries"][0]["text"].get<common::SecureString>() + "a";
  ASSERT_EQ(common::dump_secret(too_large).size(), kLimit + 1);

  auto saved = run(SaveRequest{unlocked.revision, *unlocked.lease, std::move(largest)});
  ASSERT_TRUE(saved.ok());
  const VaultMeta stored = meta();
  EXPECT_EQ(failure(run(SaveRequest{saved->revision, *unlocked.lease, std::move(too_large)})), Code::invalid_data);
  EXPECT_TRUE(same_row(meta(), stored));
}

TEST_F(TrackerTest, ExportThenPreviewThenRestore) {
  const TrackerResponse unlocked = enrolled();
  const common::SecretJson exported = records_with_logs({daily_log("2024-04-10", "UTC")});
  auto saved = run(SaveRequest{unlocked.revision, *unlocked.lease, exported});
  ASSERT_TRUE(saved.ok());

  // The backup uses a passphrase of its own. Exporting keeps the lease and revision, as the save
  // below still uses saved->revision.
  auto backup = run(ExportRequest{saved->revision, *unlocked.lease, common::SecureString(kOtherPassphrase)});
  ASSERT_TRUE(backup.ok());
  ASSERT_TRUE(backup->backup.has_value());
  EXPECT_EQ(backup->records, exported);
  EXPECT_EQ(backup->lease, unlocked.lease);
  ASSERT_TRUE(state.pending_export.has_value());
  EXPECT_EQ(state.pending_export->text, *backup->backup);
  EXPECT_EQ(state.pending_export->made_at, uptime);

  // The stored document moves on; the backup still holds the exported one.
  auto changed = run(SaveRequest{saved->revision, *unlocked.lease, records_with_logs({})});
  ASSERT_TRUE(changed.ok());
  auto preview = run(
      PreviewRestoreRequest{changed->revision, *unlocked.lease, common::SecureString(kOtherPassphrase), *backup->backup});
  ASSERT_TRUE(preview.ok());
  // Previewing does not apply the backup: the answer still carries the current empty document.
  EXPECT_EQ(preview->records, records_with_logs({}));
  ASSERT_TRUE(preview->preview.has_value());
  EXPECT_EQ(preview->preview->sessions, 0u);
  // The backup's one daily log counts as an entry; it holds no sessions, nothing expired and no
  // active fast.
  EXPECT_EQ(preview->preview->entries, 1u);
  EXPECT_EQ(preview->preview->expired, 0u);
  EXPECT_FALSE(preview->preview->active);
  const std::string token = preview->preview->token;

  EXPECT_EQ(failure(run(RestoreRequest{changed->revision, *unlocked.lease, "another token"})), Code::conflict);
  // That attempt consumed the pending restore.
  EXPECT_EQ(failure(run(RestoreRequest{changed->revision, *unlocked.lease, token})), Code::conflict);
  // Neither failed restore moved the revision or dropped the pending export.
  EXPECT_EQ(revision(), changed->revision);
  EXPECT_TRUE(state.pending_export.has_value());
}

TEST_F(TrackerTest, RestoreWritesThePreviewedDocumentUnderANewLease) {
  const TrackerResponse unlocked = enrolled();
  // A backup made long ago: one log has expired since, and a fast is still recording.
  common::SecretJson old = records_with_logs({daily_log("2024-01-01", "UTC"), daily_log("2024-04-01", "UTC")});
  common::SecretJson fast = common::SecretJson::object();
  fast["schemaVersion"] = 1;
  fast["id"] = common::random_uuid_v4();
  // A recording fast started an hour before the start time makes the preview report one session
  // and active.
  fast["startedAtMs"] = kStartMs - 3'600'000;
  fast["timeZone"] = "UTC";
  fast["status"] = "recording";
  old["fastingSessions"].push_back(fast);
  auto text = record_backup::encrypt_log_export(old, kOtherPassphrase, state.random);
  ASSERT_TRUE(text.ok());

  auto preview =
      run(PreviewRestoreRequest{unlocked.revision, *unlocked.lease, common::SecureString(kOtherPassphrase), *text});
  ASSERT_TRUE(preview.ok());
  ASSERT_TRUE(preview->preview.has_value());
  EXPECT_EQ(preview->preview->sessions, 1u);
  EXPECT_EQ(preview->preview->entries, 1u);
  EXPECT_EQ(preview->preview->expired, 1u);
  EXPECT_TRUE(preview->preview->active);

  auto restored = run(RestoreRequest{unlocked.revision, *unlocked.lease, preview->preview->token});
  ASSERT_TRUE(restored.ok());
  old["dailyLogs"].erase(0);
  EXPECT_EQ(restored->records, old);
  // Restoring issues a new lease, retires the old one and leaves the answered revision as the
  // stored one.
  EXPECT_NE(restored->lease, unlocked.lease);
  EXPECT_EQ(restored->revision, revision());
  EXPECT_EQ(failure(run(TouchRequest{*unlocked.lease})), Code::locked);
  // The preview token works once, so reusing it with the new lease conflicts.
  EXPECT_EQ(failure(run(RestoreRequest{restored->revision, *restored->lease, preview->preview->token})), Code::conflict);
}

}  // namespace
}  // namespace nimbrel::logging_service::testing
