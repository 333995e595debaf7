/*
 * Tests the two window-bound file commands, logging_save_backup and logging_read_backup, through
 * the TrackerApp fakes for dialogs, windows and uptime. Saving writes the pending export made by
 * the tracker's export request, works once per export, and only before 300,000 ms of uptime have
 * passed after it. Reading accepts a regular file of at least 67 bytes whose magic and header
 * pass, and returns its bytes as base64. Both are denied when the main window is not focused, and
 * reading is also denied when the minimized query fails.
 */
#include "private_logging/backup_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/crypto/base64.hpp"
#include "fakes/files.hpp"
#include "private_logging/pending_export.hpp"
#include "private_logging/tracker_app.hpp"
#include "record_backup/export_container.hpp"
#include "record_backup/export_header.hpp"

namespace nimbrel::private_logging::testing {
namespace {

using nimbrel::testing::file_bytes;
using nimbrel::testing::put_file;

class BackupFiles : public TrackerApp {
 protected:
  // An export made by the tracker, now pending.
  std::string exported() {
    // Enrolment supplies the lease and revision that the export request must quote.
    auto [lease, revision] = enrolled();
    auto reply = request({{"op", "export"}, {"expected", revision}, {"lease", lease}, {"secret", kPassphrase}});
    EXPECT_TRUE(reply.value) << reply.rejected.value_or("");
    // Returns empty text on failure, so the caller's checks fail instead of at() throwing.
    return reply.value ? reply.value->at("backup").get<std::string>() : std::string();
  }

  Reply save(const std::string& contents) {
    return call(logging_save_backup, "logging_save_backup", {{"contents", contents}});
  }
  Reply read() { return call(logging_read_backup, "logging_read_backup", Json::object()); }

  // Container bytes with this header after the magic, padded to `size`.
  static std::string container(std::size_t size, unsigned char a = 0x01, unsigned char b = 0x03,
                               unsigned char c = 0x01) {
    // The default header bytes 0x01, 0x03, 0x01 read as a valid container; the 'x' padding only
    // sets the size.
    std::string bytes(record_backup::kExportMagic.begin(), record_backup::kExportMagic.end());
    bytes += {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
    bytes.resize(size, 'x');
    return bytes;
  }
};

TEST_F(BackupFiles, SavingPassesTheGateUntil300SecondsOfUptime) {
  const std::string text = exported();
  fake.dialogs.save_answer = folder.path() / "logs.nblog";
  // Uptime counts milliseconds, so 299,999 is the last moment a save is allowed.
  fake.system.uptime += 299'999;
  EXPECT_EQ(save(text).value, true);
  // The file holds the decoded container bytes, not the text handed to save.
  EXPECT_EQ(file_bytes(folder.path() / "logs.nblog").size(), record_backup::decode_log_export(text)->size());
  // Taken by the first save: a second one is refused.
  EXPECT_EQ(save(text).rejected, "denied");
}

TEST_F(BackupFiles, At300SecondsTheExportIsNoLongerSaved) {
  const std::string text = exported();
  fake.dialogs.save_answer = folder.path() / "logs.nblog";
  fake.system.uptime += 300'000;
  EXPECT_EQ(save(text).rejected, "denied");
  // The refusal comes before any save dialog is shown.
  EXPECT_TRUE(fake.dialogs.requests.empty());
}

TEST_F(BackupFiles, ACancelledSaveStillTakesTheExport) {
  const std::string text = exported();
  // With no save_answer set, the dialog is cancelled: the result is false, yet the export is
  // consumed.
  EXPECT_EQ(save(text).value, false);
  ASSERT_EQ(fake.dialogs.requests.size(), 1u);
  EXPECT_EQ(fake.dialogs.requests[0].suggested_name, "nimbrel-logs.nblog");
  EXPECT_EQ(fake.dialogs.requests[0].filters[0].name, "Encrypted logs");
  EXPECT_EQ(save(text).rejected, "denied");
}

TEST_F(BackupFiles, OnlyWindowMainInFrontMaySaveOrRead) {
  const std::string text = exported();
  fake.windows.main->focused = false;
  EXPECT_EQ(save(text).rejected, "denied");
  EXPECT_EQ(read().rejected, "denied");
  fake.windows.main->focused = true;
  fake.windows.main->minimized = std::nullopt;  // a query that failed
  EXPECT_EQ(read().rejected, "denied");
  EXPECT_TRUE(fake.dialogs.requests.empty());
}

TEST_F(BackupFiles, ASavedFileKeepsItsModeAndALinkStays) {
  const std::string text = exported();
  const auto real = folder.path() / "real.nblog";
  const auto link = folder.path() / "link.nblog";
  put_file(real, "old");
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);
  // Saving through the link must write into its target instead of replacing the link.
  fake.dialogs.save_answer = link;
  EXPECT_EQ(save(text).value, true);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The target's 0640 mode must survive the write.
  EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(file_bytes(real).substr(0, 7), "NBRLLOG");
}

TEST_F(BackupFiles, ReadingChecksSizeAndHeader) {
  const auto path = folder.path() / "in.nblog";
  fake.dialogs.open_answer = path;
  struct Case {
    std::string bytes;
    std::optional<std::string> rejected;
  };
  // 67 bytes is the smallest file read; a middle header byte of 0x04 is refused as newer, 0x02 is
  // accepted, and a changed last magic byte is invalid.
  const Case cases[] = {
      {container(66), "invalid-data"},
      {container(67), std::nullopt},
      {container(67, 0x01, 0x04, 0x01), "protected-version"},
      {container(67, 0x01, 0x02, 0x01), std::nullopt},
      {"NBRLLOX" + container(67).substr(7), "invalid-data"},
  };
  for (const auto& c : cases) {
    put_file(path, c.bytes);
    auto reply = read();
    EXPECT_EQ(reply.rejected, c.rejected) << c.bytes.size();
    if (!c.rejected) {
      ASSERT_TRUE(reply.value);
      const auto raw = common::crypto::base64_decode_strict(reply.value->get<std::string>());
      EXPECT_EQ(std::string(raw->begin(), raw->end()), c.bytes);
    }
  }
  // A file far over the limit is not read whole.
  std::filesystem::resize_file(path, 40'000'000);
  EXPECT_EQ(read().rejected, "invalid-data");

  fake.dialogs.open_answer = std::nullopt;
  // With no file chosen, the read returns JSON null rather than a rejection.
  EXPECT_EQ(read().value, Json(nullptr));
}

TEST_F(BackupFiles, ReadingRefusesAFifoWithoutBlocking) {
  const auto fifo = folder.path() / "pipe.nblog";
  // Opening a FIFO for reading waits for a writer, so this test only finishes if the command
  // refuses it without that wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fake.dialogs.open_answer = fifo;
  EXPECT_EQ(read().rejected, "failed");
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
