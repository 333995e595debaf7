/*
 * Tests the save_backup and read_backup commands through the fake shell, whose scripted dialog
 * answers (save_answer, open_answer) choose the file and whose recorded requests show what each
 * dialog was asked. Saving must check the text before any dialog opens, write exactly that text,
 * keep an existing file whole on failure, leave no stray files, keep the file's mode and follow
 * links. Reading answers any UTF-8 text up to 1 MiB as a JSON string and refuses special files
 * without blocking.
 */
#include "lib/backup_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "fakes/files.hpp"
#include "lib/clock_store_fixture.hpp"
#include "validation/clock_documents.hpp"

namespace nimbrel::lib {
namespace {

using common::Json;
using testing::ShellApp;
using testing::file_bytes;
using testing::Reply;

class BackupCommands : public testing::ClockStoreTest {
 protected:
  void SetUp() override {
    ClockStoreTest::SetUp();
    // Making the folder up front lets tests put files in it and list it.
    std::filesystem::create_directories(folder);
  }

  // A settings backup one millisecond older than kNow, built from the valid preferences minus the
  // fields a backup does not carry, indented by 2.
  static std::string backup_text() {
    Json settings = testing::valid_preferences();
    settings.erase("schemaVersion");
    settings.erase("storage");
    const Json backup = {{"format", "nimbrel-backup"},
                         {"schemaVersion", 1u},
                         {"createdAtMs", kNow - 1},
                         {"settings", settings},
                         {"kind", "settings"}};
    return backup.dump(2);
  }

  Reply save(ShellApp& fake, const std::string& contents) {
    // Arguments are JSON text, so the backup goes in as a quoted JSON string.
    return call(fake, "save_backup", {{"contents", quoted(contents)}});
  }

  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Sorted so that comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(BackupCommands, SaveWritesExactlyTheTextAndReadGivesItBack) {
  auto fake = start();
  const auto target = folder / "nimbrel-backup.json";
  // The old file is over 2 MB, far longer than the new text, so an exact match afterwards proves
  // the old tail did not survive.
  testing::put_file(target, "an older backup that is longer than the new one" + std::string(2'000'000, ' '));
  fake->dialogs.save_answer = target;
  fake->dialogs.open_answer = target;

  const std::string text = backup_text();
  EXPECT_EQ(save(*fake, text).resolved, "true");
  EXPECT_EQ(file_bytes(target), text);
  EXPECT_EQ(call(*fake, "read_backup").resolved, quoted(text));

  // One request for saving, then one for opening.
  ASSERT_EQ(fake->dialogs.requests.size(), 2u);
  const auto& saving = fake->dialogs.requests[0];
  EXPECT_EQ(saving.suggested_name, "nimbrel-backup.json");
  EXPECT_EQ(saving.title, "");
  ASSERT_EQ(saving.filters.size(), 1u);
  EXPECT_EQ(saving.filters[0].name, "Clock backup");
  EXPECT_EQ(saving.filters[0].extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(fake->dialogs.requests[1].filters[0].name, "Clock backup");
}

TEST_F(BackupCommands, SaveRefusesAnInvalidBackupBeforeAnyDialog) {
  auto fake = start();
  fake->dialogs.save_answer = folder / "b.json";
  Json future = Json::parse(backup_text());
  future["createdAtMs"] = kNow + 1;
  // An empty object, a backup from one millisecond in the future, and arrays nested 100,000 deep
  // must all be refused as invalid-data.
  for (const std::string& contents :
       {std::string("{}"), future.dump(), std::string(100'000, '[') + std::string(100'000, ']')}) {
    EXPECT_EQ(save(*fake, contents).rejected, "invalid-data");
  }
  EXPECT_TRUE(fake->dialogs.requests.empty());
  // Unquoted "{}" is an object rather than a string, so argument parsing refuses it.
  EXPECT_TRUE(call(*fake, "save_backup", {{"contents", "{}"}}).rejected->starts_with("invalid args `contents`"));
}

TEST_F(BackupCommands, ACancelledDialogAnswersFalseOrNull) {
  auto fake = start();
  // With no answers scripted the dialogs count as cancelled.
  EXPECT_EQ(save(*fake, backup_text()).resolved, "false");
  EXPECT_EQ(call(*fake, "read_backup").resolved, "null");
  // Nothing besides the app's own files was created.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"clock.sqlite", "logging"}));
}

TEST_F(BackupCommands, AFailedSaveLeavesTheExistingBackupWhole) {
  auto fake = start();
  const auto target = folder / "backup.json";
  testing::put_file(target, "the previous backup");
  fake->dialogs.save_answer = target;
  {
    // A 16-byte limit makes writing the new text fail; the braces lift the limit before the checks
    // below read files.
    testing::FileSizeLimit limit(16);
    EXPECT_EQ(save(*fake, backup_text()).rejected, "failed");
  }
  EXPECT_EQ(file_bytes(target), "the previous backup");
  // The failed save left no extra file beside the existing backup.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"backup.json", "clock.sqlite", "logging"}));

  // A missing parent folder also fails.
  fake->dialogs.save_answer = folder / "missing" / "backup.json";
  EXPECT_EQ(save(*fake, backup_text()).rejected, "failed");
  fake->dialogs.save_answer = folder;  // a folder cannot be replaced by a file
  EXPECT_EQ(save(*fake, backup_text()).rejected, "failed");
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"backup.json", "clock.sqlite", "logging"}));
}

TEST_F(BackupCommands, ReadAnswersAnyUtf8TextUpToTheLimit) {
  auto fake = start();
  const auto source = folder / "picked.json";
  fake->dialogs.open_answer = source;
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> rejected;
  };
  // The limit is 1,048,576 bytes: that many resolves and one more is refused. Text that is not
  // JSON is answered as it is, but the lone 0xFF byte makes the file invalid UTF-8.
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"not JSON at all", "caf\xC3\xA9 \xF0\x9F\x95\x90", std::nullopt},
      {"exactly the limit", std::string(1'048'576, 'a'), std::nullopt},
      {"one byte over", std::string(1'048'577, 'a'), "invalid-data"},
      {"not UTF-8", "{\"a\":\"\xFF\"}", "invalid-data"},
  };
  for (const auto& c : cases) {
    testing::put_file(source, c.bytes);
    const Reply reply = call(*fake, "read_backup");
    if (c.rejected) {
      EXPECT_EQ(reply.rejected, c.rejected) << c.name;
    } else {
      EXPECT_EQ(reply.resolved, quoted(c.bytes)) << c.name;
    }
  }
  fake->dialogs.open_answer = folder / "missing.json";
  // A missing file is a failure, unlike a folder, which counts as invalid data.
  EXPECT_EQ(call(*fake, "read_backup").rejected, "failed");
  fake->dialogs.open_answer = folder;
  EXPECT_EQ(call(*fake, "read_backup").rejected, "invalid-data");  // a folder opens but cannot be read
}

// A FIFO without a writer used to block the worker in open() for ever.
TEST_F(BackupCommands, ReadRefusesSpecialFilesAtOnce) {
  auto fake = start();
  ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
  // Neither a FIFO without a writer nor the endless /dev/zero is a regular file; each must be
  // refused rather than opened or read.
  for (const std::filesystem::path& source : {folder / "fifo.json", std::filesystem::path("/dev/zero")}) {
    fake->dialogs.open_answer = source;
    EXPECT_EQ(call(*fake, "read_backup").rejected, "invalid-data") << source;
  }
}

TEST_F(BackupCommands, SaveKeepsTheModeAndFollowsALink) {
  auto fake = start();
  const auto real = folder / "real.json";
  testing::put_file(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  std::filesystem::create_symlink(real, folder / "link.json");
  fake->dialogs.save_answer = folder / "link.json";
  // With umask 022 a file created with mode 0666 would end up 0644, so 0600 on new.json shows the
  // mode is set explicitly.
  const mode_t umask_before = ::umask(022);
  EXPECT_EQ(save(*fake, backup_text()).resolved, "true");
  fake->dialogs.save_answer = folder / "new.json";
  EXPECT_EQ(save(*fake, backup_text()).resolved, "true");
  ::umask(umask_before);

  // The link itself stays and its target receives the text.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.json"));
  EXPECT_EQ(file_bytes(real), backup_text());
  for (const char* name : {"real.json", "new.json"}) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }

  std::filesystem::create_symlink("/dev/null", folder / "device.json");
  fake->dialogs.save_answer = folder / "device.json";
  // A link to a device is refused and left as it was.
  EXPECT_EQ(save(*fake, backup_text()).rejected, "failed");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "device.json"));
}

}  // namespace
}  // namespace nimbrel::lib
