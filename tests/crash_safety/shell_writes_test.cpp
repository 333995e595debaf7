// The clock database and the settings backup survive a kill at any moment of their writes: the
// next start finds the last acknowledged data or the one being written, whole, never neither.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sqlite.hpp"
#include "crash_safety/kill_rounds.hpp"
#include "crash_safety/shell_process.hpp"
#include "crash_safety/writer_temporaries.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/options_json.hpp"
#include "validation/clock_documents.hpp"

namespace nimbrel::testing {
namespace {

using common::Json;

constexpr int kRounds = 100;

// The generation a committed clock document carries in its one session's id (0 for none).
Json clock_at(std::int64_t generation) {
  // Sessions start 864000000 ms before kShellNow plus one second per generation, so each
  // generation gives a distinct document; generation 3 starts 863997000 ms before kShellNow and
  // lasts 500 ms.
  const std::uint64_t start = kShellNow - 864'000'000 + static_cast<std::uint64_t>(generation) * 1000;
  return clock_document(Json::array({session(uuid_for(static_cast<unsigned>(generation)), start, start + 500)}));
}

std::int64_t generation_of_clock(const Json& data) {
  if (data.is_null()) return 0;
  // The inverse of clock_at: parses the first eight characters of the session id as hex, which
  // works only where uuid_for puts the generation there.
  return static_cast<std::int64_t>(std::stoul(data.at("sessions").at(0).at("id").get<std::string>().substr(0, 8), nullptr, 16));
}

// The next acknowledged state must be the last acknowledged one or the one after it.
void expect_previous_or_next(std::int64_t stored, std::int64_t before, const KillOutcome& outcome) {
  // When nothing was acknowledged in this round, the baseline is the generation found after the
  // previous round, kept in before.
  const std::int64_t base = outcome.acknowledged >= 0 ? outcome.acknowledged : before;
  EXPECT_TRUE(stored == base || stored == base + 1)
      << "found generation " << stored << "; the last acknowledged was " << base;
}

TEST(CrashSafety, ClockCommitKeepsThePreviousOrTheNewDocument) {
  TempDir folder;
  std::int64_t before = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    auto read = shell_call(*shell, "read_state");
    if (!read.ok()) ChildReport::failed("read_state: " + read.text);
    std::string revision = read.value->at("revision").get<std::string>();
    std::int64_t generation = generation_of_clock(read.value->at("data"));
    // Ready comes after the first read, so delays and SQLite steps cover only the commit loop.
    report.ready();
    for (;;) {
      ++generation;
      auto reply = shell_call(*shell, "commit_state",
                              {{"expected", json_text(revision)}, {"data", clock_at(generation).dump()}});
      if (!reply.ok()) ChildReport::failed("commit_state: " + reply.text);
      revision = reply.value->at("revision").get<std::string>();
      // Acknowledged only once commit_state has answered, so the check may find this generation or
      // the next one still in flight, never older.
      report.acknowledged(generation);
    }
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    auto next = start_shell(folder.path());
    ASSERT_TRUE(next);
    const auto read = shell_call(*next, "read_state");
    ASSERT_TRUE(read.ok()) << read.text;
    const std::int64_t stored = generation_of_clock(read.value->at("data"));
    // The data must equal the exact document of its generation, so a torn document fails even when
    // its session id still parses.
    EXPECT_EQ(read.value->at("data"), stored == 0 ? Json() : clock_at(stored));
    expect_previous_or_next(stored, before, outcome);
    // Landed means the write in flight at the kill reached disk: the found generation is above
    // both the previous round's and the last acknowledged one.
    landed = stored > std::max(before, outcome.acknowledged);
    // Carries the found generation into the next round, whose child starts from the state the next
    // start read.
    before = stored;
  };
  run_kill_rounds({.rounds = kRounds, .seed_offset = 0}, writer, check);
}

// Options from the low three bits of a generation; generation 0 is the row never written.
std::string options_at(std::int64_t generation) {
  // Bit n of the generation gives flag n, so generation 5 (binary 101) gives [true,false,true];
  // consecutive generations always differ in bit 0, so the previous options can be told from the
  // next.
  const auto bit = [&](int n) { return (generation >> n) & 1 ? "true" : "false"; };
  return std::string("[") + bit(0) + "," + bit(1) + "," + bit(2) + "]";
}

// The stored row as the next start reads it: strictly, "none" when there is no row.
std::string stored_options_row(const std::filesystem::path& folder) {
  // Opens the database directly instead of through the shell so the row is seen as stored; each
  // failure returns text no expected row can equal.
  auto opened = common::sqlite::open_database(folder / "clock.sqlite");
  if (opened.error) return "cannot open";
  common::sqlite::Statement select(opened.database, "SELECT data FROM desktop_options WHERE id=1");
  if (!select.ok()) return "cannot read";
  if (select.step() != common::sqlite::Step::row) return "none";
  const std::string text(select.column_text(0));
  auto options = lib::read_options_text(text);
  // Parsing then re-serialising normalises the row so it compares equal to as_row of the matching
  // generation.
  return options ? lib::options_to_json(*options) : "unreadable: " + text;
}

TEST(CrashSafety, OptionsRowKeepsThePreviousOrTheNewOptions) {
  TempDir folder;
  std::int64_t before = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    report.ready();
    // Generations continue from the options found after the previous round, so the first write of
    // each child changes what is stored.
    for (std::int64_t generation = before + 1;; ++generation) {
      auto reply = shell_call(*shell, "set_desktop_options", {{"options", options_at(generation)}});
      if (!reply.ok()) ChildReport::failed("set_desktop_options: " + reply.text);
      report.acknowledged(generation);
    }
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const std::int64_t base = outcome.acknowledged >= 0 ? outcome.acknowledged : before;
    const std::string row = stored_options_row(folder.path());
    const auto as_row = [](std::int64_t generation) {
      // Generation 0 stands for no row, the same text stored_options_row gives when the row is
      // absent.
      return generation == 0 ? std::string("none") : lib::options_to_json(*lib::read_options_text(options_at(generation)));
    };
    ASSERT_TRUE(row == as_row(base) || row == as_row(base + 1))
        << "found " << row << "; the last acknowledged was " << as_row(base);
    // The matching row decides the generation: base when the old options survived, base + 1 when
    // the write in flight landed.
    before = row == as_row(base) ? base : base + 1;
    landed = before > base;
    // The next start takes the stored flags (autostart is asked of the system instead).
    auto next = start_shell(folder.path());
    ASSERT_TRUE(next);
    const auto answered = shell_call(*next, "desktop_options");
    ASSERT_TRUE(answered.ok()) << answered.text;
    // as_row(8) has its low three bits clear, so a folder without a row must answer false for both
    // flags.
    const Json expected = Json::parse(row == "none" ? as_row(8) : row);
    EXPECT_EQ(answered.value->at("background"), expected.at("background"));
    EXPECT_EQ(answered.value->at("notifications"), expected.at("notifications"));
  };
  run_kill_rounds({.rounds = kRounds, .seed_offset = 1}, writer, check);
}

std::string backup_at(std::int64_t generation) {
  Json settings = valid_preferences();
  settings.erase("schemaVersion");
  settings.erase("storage");
  // createdAtMs grows by one per generation, so consecutive backups always differ in their bytes
  // and the check can tell them apart.
  return Json{{"format", "nimbrel-backup"},
              {"schemaVersion", 1u},
              {"createdAtMs", kShellNow - 1'000'000 + static_cast<std::uint64_t>(generation)},
              {"settings", settings},
              {"kind", "settings"}}
      .dump(2);
}

TEST(CrashSafety, SettingsBackupSaveKeepsThePreviousOrTheNewFile) {
  TempDir folder;
  const auto target = folder.path() / "nimbrel-backup.json";
  // Seeds the target with generation 0, so even a kill before the first save must leave a whole
  // file.
  put_file(target, backup_at(0));
  std::int64_t before = 0;
  int rounds_leaving_temporaries = 0;
  const auto writer = [&](ChildReport& report) {
    auto shell = start_shell(folder.path());
    if (!shell) ChildReport::failed("the shell did not build");
    shell->dialogs.save_answer = target;
    report.ready();
    for (std::int64_t generation = before + 1;; ++generation) {
      auto reply = shell_call(*shell, "save_backup", {{"contents", json_text(backup_at(generation))}});
      // Only an answer of true counts as a save; anything else ends the child as a failure.
      if (!reply.ok() || reply.text != "true") ChildReport::failed("save_backup: " + reply.text);
      report.acknowledged(generation);
    }
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const std::int64_t base = outcome.acknowledged >= 0 ? outcome.acknowledged : before;
    const std::string bytes = file_bytes(target);
    // Whole bytes are compared, so a truncated or mixed file matches neither generation and fails.
    ASSERT_TRUE(bytes == backup_at(base) || bytes == backup_at(base + 1))
        << "found " << bytes.size() << " bytes that are neither generation " << base << " nor the next";
    before = bytes == backup_at(base) ? base : base + 1;
    landed = before > base;
    // The next save into the folder removes what a killed save left there.
    if (!writer_temporaries(folder.path()).empty()) ++rounds_leaving_temporaries;
    auto next = start_shell(folder.path());
    ASSERT_TRUE(next);
    next->dialogs.save_answer = target;
    // Saves the found bytes again from a fresh start, so the next line can confirm this save
    // cleared any temporaries.
    const auto saved = shell_call(*next, "save_backup", {{"contents", json_text(bytes)}});
    ASSERT_EQ(saved.text, "true");
    EXPECT_EQ(writer_temporaries(folder.path()), std::vector<std::string>{});
  };
  run_kill_rounds({.rounds = kRounds, .seed_offset = 2}, writer, check);
  // Printed once after the rounds, beside the tally, to show that kills did hit the save while a
  // temporary existed.
  std::printf("%d kills left a temporary file, each removed by the next save\n", rounds_leaving_temporaries);
}

}  // namespace
}  // namespace nimbrel::testing
