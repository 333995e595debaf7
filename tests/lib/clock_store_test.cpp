/*
 * Tests the clock store through the shell's read_state, commit_state and clear_state commands,
 * each run against a real database in the fixture's temporary folder. A test starts a shell with
 * start(), drives the commands through call, commit and clear, and checks both the answered
 * snapshot JSON and the row as a second connection sees it through sql_value. Revisions act as
 * compare-and-swap tokens: "empty" means no row yet, each accepted commit or clear answers a fresh
 * version-4 revision, and the sentinel "reset-invalid-state" clears only a row that cannot be
 * read. sql() stands in for other programs writing to the file, and moving system.wall_ms puts
 * stored sessions in the future.
 */
#include "lib/clock_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "fakes/sqlite_interleave.hpp"
#include "lib/clock_store_fixture.hpp"
#include "validation/clock_documents.hpp"

namespace nimbrel::lib {
namespace {

using common::Json;
using testing::clock_document;
using testing::file_bytes;
using testing::Reply;
using testing::session;
using testing::uuid_for;

// Adds nothing to the fixture; it only gives the tests below the suite name ClockStore.
class ClockStore : public testing::ClockStoreTest {};

// Matches lowercase hyphenated UUID text whose version digit is 4 and whose variant digit is 8, 9,
// a or b; regex_match needs the whole string to match, so nothing may surround it.
bool is_v4_revision(const std::string& text) {
  static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, form);
}

// A well-formed revision that differs from `revision` in its first digit, whatever that digit is.
std::string stale_revision(const std::string& revision) {
  std::string stale = revision;
  // Only the first hex digit changes, so the result keeps the revision's form: "5f…" becomes "6f…"
  // and "a3…" becomes "53…". A refusal of it therefore comes from the mismatch alone.
  stale[0] = revision[0] == '5' ? '6' : '5';
  return stale;
}

// A valid document whose last session ends at `ended`.
std::string document_ending_at(std::uint64_t ended) {
  // With ended = kNow the session runs from kNow - 1000 to exactly kNow, which counts as not in
  // the future while wall_ms is kNow.
  return clock_document({session(uuid_for(1), ended - 1000, ended)}).dump();
}

// With no row the snapshot is the "empty" revision with null data, and the first start writes
// schema number 1 and the rollback "delete" journal mode.
TEST_F(ClockStore, AFreshDatabaseReadsEmpty) {
  auto fake = start();
  EXPECT_EQ(call(*fake, "read_state").resolved, R"({"revision":"empty","data":null})");
  EXPECT_EQ(sql_value("PRAGMA user_version"), "1");
  EXPECT_EQ(sql_value("PRAGMA journal_mode"), "delete");
}

TEST_F(ClockStore, TheDataFolderAndDatabaseAreOwnerOnly) {
  // Under umask 022 a plain create would give 0755 and 0644, so 0700 and 0600 can only come from
  // the store setting them itself.
  const mode_t umask_before = ::umask(022);
  start();
  // Keeps only the permission bits, dropping the file-type bits of st_mode.
  auto mode_of = [](const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(database_path()), 0600u);
  // An earlier run's looser modes are narrowed on the next start.
  ::chmod(folder.c_str(), 0755);
  ::chmod(database_path().c_str(), 0644);
  // A second start on the existing folder and file, which must narrow the loosened modes again.
  start();
  ::umask(umask_before);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(database_path()), 0600u);
}

TEST_F(ClockStore, CommitStoresSortedCompactJsonAndAnswersRevisionFirst) {
  auto fake = start();
  // The page writes keys in declared order; the store keeps them in ascending order.
  const std::string sent = R"({ "schemaVersion": 1, "preferences": { "schemaVersion": 1, "schedule": null,
    "lastKnownTimeZone": "UTC", "display": { "timeFormat": "system", "theme": "dark" },
    "sound": { "enabled": false, "volume": 1, "eatingStartTone": "soft-bell", "fastingStartTone": "soft-bell",
               "quietHours": null },
    "storage": { "rememberSettings": true, "historyEnabled": false } }, "sessions": [] })";
  // compact is the form the store must keep; the prefix check shows the dump sorts keys, so
  // "preferences" comes before "schemaVersion" and "sessions", and "display" leads its object.
  const std::string compact = Json::parse(sent).dump();
  ASSERT_EQ(compact.substr(0, 26), R"({"preferences":{"display":)");
  const Reply first = commit(*fake, "empty", sent);
  ASSERT_TRUE(first.resolved) << first.rejected.value_or("");
  const std::string revision = revision_of(first);
  EXPECT_TRUE(is_v4_revision(revision)) << revision;
  // The data is embedded as raw JSON after the revision, not as a quoted string.
  EXPECT_EQ(*first.resolved, R"({"revision":")" + revision + R"(","data":)" + compact + "}");
  EXPECT_EQ(sql_value("SELECT data FROM state"), compact);
  EXPECT_EQ(sql_value("SELECT revision FROM state"), revision);

  // Once a row exists, "empty" is stale. A commit naming the current revision succeeds, rotates
  // the revision, and read_state then answers exactly the same text.
  EXPECT_EQ(commit(*fake, "empty", compact).rejected, "conflict");
  const Reply second = commit(*fake, revision, compact);
  EXPECT_TRUE(is_v4_revision(revision_of(second)));
  EXPECT_NE(revision_of(second), revision);
  EXPECT_EQ(call(*fake, "read_state").resolved, second.resolved);
}

TEST_F(ClockStore, RefusedCommitsLeaveTheRowAsItWas) {
  auto fake = start();
  const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
  const std::string stored = sql_value("SELECT data FROM state");

  Json invalid = clock_document();
  invalid["preferences"]["sound"]["volume"] = 2u;
  // Each pair is an expected revision and a document, checked by index against codes below; after
  // every refusal the loop rereads the row to show nothing was written.
  const std::pair<std::string, std::string> refused[] = {
      {revision, invalid.dump()},                           // invalid document: no transaction at all
      {revision, document_ending_at(kNow + 1)},             // ends in the future
      {stale_revision(revision), clock_document().dump()},  // stale revision
      {std::string(1000, 'a'), clock_document().dump()},
      {"reset-invalid-state", clock_document().dump()},  // the sentinel means nothing to a commit
  };
  // A revision 1000 characters long or the reset sentinel is a conflict, not invalid data: any
  // revision other than the current one is simply a mismatch.
  const char* codes[] = {"invalid-data", "invalid-data", "conflict", "conflict", "conflict"};
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    EXPECT_EQ(commit(*fake, refused[i].first, refused[i].second).rejected, codes[i]) << i;
    EXPECT_EQ(sql_value("SELECT revision FROM state"), revision);
    EXPECT_EQ(sql_value("SELECT data FROM state"), stored);
  }
}

TEST_F(ClockStore, AStoredDocumentFromTheFutureCanOnlyBeReset) {
  auto fake = start();
  // The commit is accepted because the session ends exactly at kNow; moving the clock back one
  // millisecond then leaves the stored session ending in the future.
  const std::string revision = revision_of(commit(*fake, "empty", document_ending_at(kNow)));
  fake->system.wall_ms = kNow - 1;  // the system clock was set back

  // While the stored document is invalid, reading, committing and clearing with the real revision
  // all answer invalid-data. Clearing with "empty" is a conflict because a row exists.
  EXPECT_EQ(call(*fake, "read_state").rejected, "invalid-data");
  EXPECT_EQ(commit(*fake, revision, clock_document().dump()).rejected, "invalid-data");
  EXPECT_EQ(clear(*fake, revision).rejected, "invalid-data");
  EXPECT_EQ(clear(*fake, "empty").rejected, "conflict");

  // Only the sentinel clears it: the answer carries a new revision with null data, read_state
  // agrees, and the column holds SQL NULL.
  const Reply reset = clear(*fake, "reset-invalid-state");
  const std::string cleared = revision_of(reset);
  EXPECT_EQ(*reset.resolved, R"({"revision":")" + cleared + R"(","data":null})");
  EXPECT_EQ(call(*fake, "read_state").resolved, reset.resolved);
  EXPECT_EQ(sql_value("SELECT data FROM state"), "NULL");
}

TEST_F(ClockStore, TheResetSentinelIsRefusedWhileTheStateIsGood) {
  auto fake = start();
  // With no row the sentinel is a conflict and does not create a row.
  EXPECT_EQ(clear(*fake, "reset-invalid-state").rejected, "conflict");  // no row yet
  EXPECT_EQ(sql_value("SELECT count(*) FROM state"), "0");
  commit(*fake, "empty", clock_document().dump());
  EXPECT_EQ(clear(*fake, "reset-invalid-state").rejected, "conflict");
}

TEST_F(ClockStore, UnreadableStoredRowsAnswerTheirCodeAndCanBeReset) {
  // One kind of damage per case, written by SQL behind the store's back, with the code that read
  // and commit must both answer.
  struct Case {
    const char* name;
    std::string tamper;  // "{rev}" stands for the stored revision
    const char* read_code;
  };
  // The schema's TEXT columns turn numbers into text; a table without column types keeps them.
  const std::string untyped =
      "DROP TABLE state; CREATE TABLE state(id INTEGER PRIMARY KEY CHECK(id=1), revision, data); ";
  // Text the store can read but not accept answers invalid-data; a blob, an integer, a non-text
  // revision or text that is not UTF-8 answers failed.
  const Case cases[] = {
      {"not JSON", "UPDATE state SET data='{not json'", "invalid-data"},
      {"two JSON values", "UPDATE state SET data='{} {}'", "invalid-data"},
      {"nested far deeper than 128 levels",
       "UPDATE state SET data='" + std::string(100'000, '[') + std::string(100'000, ']') + "'", "invalid-data"},
      {"valid JSON, invalid document", "UPDATE state SET data='{}'", "invalid-data"},
      // The same revision over another document: the text is what is judged.
      {"a document from the future", "UPDATE state SET data='" + document_ending_at(kNow + 1) + "'", "invalid-data"},
      // Refused by its size before parsing, so the bytes after the limit do not matter.
      {"one byte over the document limit",
       "UPDATE state SET data='{\"a\":\"' || replace(hex(zeroblob(1048574)), '00', 'x') || '\"}' || X'FF'",
       "invalid-data"},
      {"a blob", "UPDATE state SET data=X'7B7D'", "failed"},
      {"text that is not UTF-8", "UPDATE state SET data=CAST(X'22FF22' AS TEXT)", "failed"},
      {"an integer", untyped + "INSERT INTO state VALUES(1, '{rev}', 42)", "failed"},
      {"a revision that is not text", untyped + "INSERT INTO state VALUES(1, 7, NULL)", "failed"},
  };
  // Each case starts from a removed folder, so a table dropped or rebuilt by one case cannot carry
  // into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    auto fake = start();
    const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
    std::string tamper = c.tamper;
    // Putting the committed revision in "{rev}" makes the rebuilt row's revision match, so the
    // commit below is judged on the stored data rather than refused as a conflict.
    if (const auto at = tamper.find("{rev}"); at != std::string::npos) tamper.replace(at, 5, revision);
    sql(tamper);

    EXPECT_EQ(call(*fake, "read_state").rejected, std::string(c.read_code));
    EXPECT_EQ(commit(*fake, revision, clock_document().dump()).rejected, std::string(c.read_code));
    // Every kind of damage must still be clearable with the sentinel, after which read_state
    // answers the reset's own snapshot.
    const Reply reset = clear(*fake, "reset-invalid-state");
    ASSERT_TRUE(reset.resolved) << reset.rejected.value_or("");
    EXPECT_EQ(call(*fake, "read_state").resolved, reset.resolved);
  }
}

// A document longer than any the page can commit is refused by its length, without its text being
// read: SQLite allocates far less than its size meanwhile.
TEST_F(ClockStore, AnOverlongStoredDocumentIsRefusedWithoutBeingRead) {
  auto fake = start();
  const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
  // The stored data is now far longer than any commit could write.
  sql("UPDATE state SET data=hex(zeroblob(33554432))");  // 64 MiB of text

  // sqlite3_memory_used reports 0 when SQLite's memory statistics are off, and the bound below
  // would then prove nothing.
  ASSERT_GT(sqlite3_memory_used(), 0) << "SQLite does not count its memory here";
  const sqlite3_int64 before = sqlite3_memory_used();
  // Passing 1 resets the high-water mark to the current use, so the later call with 0 reads the
  // peak reached during the two calls in between.
  sqlite3_memory_highwater(1);
  EXPECT_EQ(call(*fake, "read_state").rejected, "invalid-data");
  EXPECT_EQ(commit(*fake, revision, clock_document().dump()).rejected, "invalid-data");
  EXPECT_LT(sqlite3_memory_highwater(0) - before, 8 * 1024 * 1024);
}

// Another program may write a valid document spelt otherwise (spaces, keys out of order): it is
// read and answered in the store's own compact form, every time.
TEST_F(ClockStore, AStoredDocumentSpeltOtherwiseIsAnsweredCompact) {
  auto fake = start();
  const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
  const std::string compact = document_ending_at(kNow);
  // dump(1) indents by one space. The rebuilt text puts a copy of "sessions" first, out of sorted
  // order, and keeps that spacing, so it can only equal compact once the store reparses and
  // redumps it.
  std::string spelt = Json::parse(compact).dump(1);
  const auto at = spelt.find("\"preferences\"");
  spelt = "{\"sessions\":" + Json::parse(compact)["sessions"].dump() + ", " + spelt.substr(at);
  ASSERT_NE(spelt, compact);
  sql("UPDATE state SET data='" + spelt + "'");

  const std::string expected = R"({"revision":")" + revision + R"(","data":)" + compact + "}";
  // Asked twice, so the compact answer does not depend on a first read having rewritten anything.
  EXPECT_EQ(call(*fake, "read_state").resolved, expected);
  EXPECT_EQ(call(*fake, "read_state").resolved, expected);
  // The document is checked against the clock on every read, not once when it is loaded.
  fake->system.wall_ms = kNow - 1;
  EXPECT_EQ(call(*fake, "read_state").rejected, "invalid-data");
  fake->system.wall_ms = kNow;
  // A commit naming the unchanged revision succeeds and stores the compact form in place of the
  // other spelling.
  const Reply next = commit(*fake, revision, compact);
  ASSERT_TRUE(next.resolved) << next.rejected.value_or("");
  EXPECT_EQ(sql_value("SELECT data FROM state"), compact);
}

TEST_F(ClockStore, ClearEmptiesTheDocumentAndTheStoredOptions) {
  auto fake = start();
  const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
  // Writes a desktop_options row, so the clear below can be seen to remove it.
  ASSERT_EQ(call(*fake, "set_desktop_options", {{"options", "[true,true,false]"}}).resolved, "null");
  ASSERT_NE(sql_value("SELECT data FROM desktop_options"), "none");

  const Reply cleared = clear(*fake, revision);
  const std::string next = revision_of(cleared);
  EXPECT_TRUE(is_v4_revision(next));
  EXPECT_EQ(*cleared.resolved, R"({"revision":")" + next + R"(","data":null})");
  EXPECT_EQ(sql_value("SELECT count(*) FROM desktop_options"), "0");
  EXPECT_EQ(call(*fake, "read_state").resolved, cleared.resolved);

  // The row stays, so the next commit names the clear's revision.
  EXPECT_EQ(commit(*fake, "empty", clock_document().dump()).rejected, "conflict");
  EXPECT_TRUE(commit(*fake, next, clock_document().dump()).resolved);
}

TEST_F(ClockStore, AFailedWriteRollsBackAndTheStoreStaysUsable) {
  auto fake = start();
  const std::string revision = revision_of(commit(*fake, "empty", clock_document().dump()));
  // With the table gone, the clear's options delete fails after its state upsert.
  sql("DROP TABLE desktop_options");

  EXPECT_EQ(clear(*fake, revision).rejected, "failed");  // the options delete fails after the upsert
  // The row keeps its old revision and data, so the upsert was rolled back along with the failed
  // delete.
  EXPECT_EQ(sql_value("SELECT revision FROM state"), revision);
  EXPECT_EQ(sql_value("SELECT data FROM state"), clock_document().dump());
  // A commit with the old revision then goes through, so no open transaction or lock remained
  // behind.
  EXPECT_TRUE(commit(*fake, revision, clock_document().dump()).resolved);
}

TEST_F(ClockStore, CommitsSurviveARestart) {
  // Declared outside the block so the first shell is destroyed at the block's end, before the
  // second start opens the same folder.
  Reply committed;
  {
    auto fake = start();
    committed = commit(*fake, "empty", document_ending_at(kNow));
    ASSERT_TRUE(committed.resolved);
  }
  auto again = start();
  EXPECT_EQ(call(*again, "read_state").resolved, committed.resolved);
}

// Its journal mode included: no pragma reaches a newer file.
TEST_F(ClockStore, ANewerSchemaIsAnsweredForTheWholeRunAndNeverTouched) {
  // The folder is made first because sql() opens the file directly, before any store exists; WAL
  // mode and user_version 2 make a file from a newer schema.
  std::filesystem::create_directories(folder);
  sql("PRAGMA journal_mode=WAL; CREATE TABLE state(id INTEGER PRIMARY KEY, revision TEXT, data TEXT);"
      "INSERT INTO state VALUES(1, 'r', '{}'); PRAGMA user_version=2;");
  // The whole file is captured, so any write at all, a journal-mode change included, shows up as a
  // difference.
  const std::string before = file_bytes(database_path());

  auto fake = start();
  EXPECT_EQ(call(*fake, "read_state").rejected, "invalid-data");
  EXPECT_EQ(commit(*fake, "r", clock_document().dump()).rejected, "invalid-data");
  // Even the reset sentinel is refused, so nothing can rewrite a newer file.
  EXPECT_EQ(clear(*fake, "reset-invalid-state").rejected, "invalid-data");
  EXPECT_EQ(file_bytes(database_path()), before);
}

// Two starts on a new folder: the other one sets the file up between this one's first read of
// the schema number and its next step.
TEST_F(ClockStore, AFileAnotherStartSetsUpMeanwhileIsOpenedAsItLeftIt) {
  {
    // The callback runs in the outer open's window after its first schema-number read; the nested
    // open sets up the file and a row is inserted into it.
    testing::AfterFirstVersionRead other([&] {
      EXPECT_TRUE(std::holds_alternative<ClockDatabase>(open_clock_store(folder)));
      sql("INSERT INTO state VALUES(1, 'r', NULL)");
    });
    // The outer open still succeeds, and the row it did not create survives, so it did not lay
    // down a second schema over the finished file.
    EXPECT_TRUE(std::holds_alternative<ClockDatabase>(open_clock_store(folder)));
    ASSERT_TRUE(other.ran());
    EXPECT_EQ(sql_value("SELECT revision FROM state"), "r");
  }

  // A newer version's start: its schema and its journal mode are never touched.
  std::filesystem::remove_all(folder);
  std::string before;
  testing::AfterFirstVersionRead other([&] {
    sql("PRAGMA journal_mode=WAL; CREATE TABLE state(id INTEGER PRIMARY KEY, revision TEXT, data TEXT); "
        "PRAGMA user_version=2;");
    before = file_bytes(database_path());
  });
  // StoreSlot holds either an opened ClockDatabase or the common::Code that refused the open.
  const StoreSlot refused = open_clock_store(folder);
  ASSERT_TRUE(other.ran());
  ASSERT_TRUE(std::holds_alternative<common::Code>(refused));
  EXPECT_EQ(std::get<common::Code>(refused), common::Code::invalid_data);
  EXPECT_EQ(file_bytes(database_path()), before);
}

TEST_F(ClockStore, APoisonedStoreLockAnswersFailed) {
  auto fake = start();
  // Once the store lock is poisoned, all three commands answer failed, before any revision is
  // compared.
  state_of(*fake).store.poison();
  EXPECT_EQ(call(*fake, "read_state").rejected, "failed");
  EXPECT_EQ(commit(*fake, "empty", clock_document().dump()).rejected, "failed");
  EXPECT_EQ(clear(*fake, "empty").rejected, "failed");
}

TEST_F(ClockStore, UndecodableArgumentsAreRefusedBeforeTheStore) {
  auto fake = start();
  // 129 levels of nested arrays, past the 128 levels named in the case above.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  // Each case pairs arguments with the start of the expected refusal; only the prefix is compared
  // because the decoder's own detail follows it.
  const std::pair<std::vector<std::pair<std::string, std::string>>, std::string> cases[] = {
      {{{"data", clock_document().dump()}},
       "invalid args `expected` for command `commit_state`: command commit_state missing required key expected"},
      {{{"expected", "1"}, {"data", "{}"}}, "invalid args `expected` for command `commit_state`: "},
      {{{"expected", "\"empty\""}}, "invalid args `data` for command `commit_state`: "},
      {{{"expected", "\"empty\""}, {"data", deep}}, "invalid args `data` for command `commit_state`: "},
  };
  for (const auto& [args, refusal] : cases) {
    const Reply reply = call(*fake, "commit_state", args);
    ASSERT_TRUE(reply.rejected);
    EXPECT_EQ(reply.rejected->substr(0, refusal.size()), refusal);
  }
  // None of the refused calls reached the store, so no row was created.
  EXPECT_EQ(sql_value("SELECT count(*) FROM state"), "0");
}

TEST(ClockStoreSnapshot, RevisionComesBeforeData) {
  // The revision is escaped as a JSON string and the data is spliced in raw; a missing document
  // becomes null.
  EXPECT_EQ(state_snapshot_text({"empty", std::nullopt}), R"({"revision":"empty","data":null})");
  EXPECT_EQ(state_snapshot_text({"r\"", R"({"a":[],"z":1})"}), R"({"revision":"r\"","data":{"a":[],"z":1}})");
}

}  // namespace
}  // namespace nimbrel::lib
