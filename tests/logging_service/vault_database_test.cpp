/*
 * Tests that opening the vault database creates or accepts the records file, narrows the folder
 * and file modes, and refuses newer schemas without touching them, and that the row readers and
 * writers keep to the column rules. Each test gets a fresh folder and a CountingRandom from
 * VaultTest, and open_ok opens through open_vault_database and flags any failure. The interleaving
 * tests use AfterFirstVersionRead to run a second start inside this one's opening, so the race
 * between two first launches happens the same way every run. bytes_of snapshots the file so a
 * refusal can be shown to leave every byte as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/sqlite_interleave.hpp"
#include "logging_service/vault_fixture.hpp"

namespace nimbrel::logging_service {
namespace {

namespace sqlite = common::sqlite;
using common::Code;

// Masks with 07777 so the setuid, setgid and sticky bits are compared along with the permission
// bits; it uses EXPECT because ASSERT_* only compiles in functions returning void.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Reads the whole file in binary so refusal tests can compare it byte for byte.
std::vector<char> bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(VaultTest, ANewFolderGetsAnOwnerOnlyFileWithOneRowThatIsOff) {
  sqlite::Database db = open_ok();
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(db.user_version(), 1u);

  // The last column folds the three sealed columns into one flag, 1 only when salt, nonce and
  // ciphertext are all NULL.
  sqlite::Statement row(db, "SELECT count(*), format, revision, epoch, salt IS NULL AND nonce IS NULL AND ciphertext IS NULL FROM record_vault");
  ASSERT_EQ(row.step(), sqlite::Step::row);
  EXPECT_EQ(row.column_int64(0), 1);
  EXPECT_EQ(row.column_int64(1), 1);
  // The first draw is the revision, the second the epoch.
  EXPECT_EQ(row.column_text(2), "00000000-0000-0000-0000-000000000000");
  // CountingRandom fills draw 0 with 0x00 bytes and draw 1 with 0x01 bytes, so each token shows
  // which draw made it.
  EXPECT_EQ(row.column_text(3), "01010101-0101-0101-0101-010101010101");
  EXPECT_EQ(row.column_int64(4), 1);

  auto meta = read_vault_meta(db);
  ASSERT_TRUE(meta.ok());
  EXPECT_FALSE(meta->sealed);
}

TEST_F(VaultTest, ExistingModesAreNarrowedAndTheRowIsKept) {
  std::string revision;
  {
    sqlite::Database db = open_ok();
    revision = read_vault_meta(db)->revision;
  }
  ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  sqlite::Database db = open_ok();
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(file()), 0600u);
  // random_ has already made draws 0 and 1, so a recreated row would carry a revision from draw 2;
  // an equal revision shows the existing row was kept.
  EXPECT_EQ(read_vault_meta(db)->revision, revision);
}

TEST_F(VaultTest, ANewerSchemaIsRefusedAndLeftUnchanged) {
  std::filesystem::create_directories(folder());
  {
    auto opened = sqlite::open_database(file());
    ASSERT_FALSE(opened.error);
    ASSERT_TRUE(opened.database.execute("CREATE TABLE later(x); PRAGMA user_version=2;"));
  }
  // The writing connection is closed by the block above, so the snapshot holds the file as finally
  // written.
  const auto before = bytes_of(file());
  auto db = open_vault_database(dir_.path(), random_.source());
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), Code::protected_version);
  EXPECT_EQ(bytes_of(file()), before);
}

TEST_F(VaultTest, AFailedFirstOpeningRollsBackTheSchema) {
  // A broken source fails the first draw, which the first opening needs for its revision.
  random_.broken = true;
  auto db = open_vault_database(dir_.path(), random_.source());
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), Code::unavailable);

  {
    auto opened = sqlite::open_database(file());
    // Schema number 0 and an empty sqlite_master show the table creation was rolled back with the
    // failed draw.
    EXPECT_EQ(opened.database.user_version(), 0u);
    sqlite::Statement tables(opened.database, "SELECT count(*) FROM sqlite_master");
    ASSERT_EQ(tables.step(), sqlite::Step::row);
    EXPECT_EQ(tables.column_int64(0), 0);
  }

  // The next launch starts over cleanly.
  random_.broken = false;
  // With the source working again, the same file must open as if new; a leftover schema would make
  // this fail.
  open_ok();
}

// Two starts on a new folder: the other one sets the file up between this one's first read of
// the schema number and its next step.
TEST_F(VaultTest, AFileAnotherStartSetsUpMeanwhileIsOpenedAsItLeftIt) {
  // Starting at 9 gives the other start's tokens bytes of 0x09, unlike this start's draws 0 and 1.
  CountingRandom other_random{.next = 9};
  std::string revision;
  testing::AfterFirstVersionRead other([&] {
    auto db = open_vault_database(dir_.path(), other_random.source());
    ASSERT_TRUE(db.ok());
    revision = read_vault_meta(*db)->revision;
  });
  sqlite::Database db = open_ok();
  // Without this check the test could pass without the interleaving ever happening.
  ASSERT_TRUE(other.ran());
  const auto meta = read_vault_meta(db);
  ASSERT_TRUE(meta.ok());
  EXPECT_EQ(meta->revision, revision);
  EXPECT_EQ(random_.next, 0);  // drew nothing: the row is the other start's
}

// Its journal mode included: no pragma reaches a newer file.
TEST_F(VaultTest, ANewerSchemaWrittenMeanwhileIsRefusedAndLeftUnchanged) {
  std::vector<char> before;
  testing::AfterFirstVersionRead other([&] {
    {
      auto opened = sqlite::open_database(file());
      ASSERT_FALSE(opened.error);
      ASSERT_TRUE(opened.database.execute("PRAGMA journal_mode=WAL; CREATE TABLE later(x); PRAGMA user_version=2;"));
    }
    // The other start's connection is closed by the inner block, so before holds the file exactly
    // as that start left it.
    before = bytes_of(file());
  });
  auto db = open_vault_database(dir_.path(), random_.source());
  ASSERT_TRUE(other.ran());
  ASSERT_FALSE(db.ok());
  EXPECT_EQ(db.error(), Code::protected_version);
  EXPECT_EQ(bytes_of(file()), before);
}

TEST_F(VaultTest, WritersChangeOnlyTheirColumns) {
  sqlite::Database db = open_ok();
  // Distinct strings let each assertion tell which value landed in which column.
  const std::string revision(36, 'r'), epoch(36, 'e'), later_epoch(36, 'f');
  // A 16-byte ciphertext is the shortest read_vault_meta accepts, per the malformed-row cases
  // below.
  Sealed sealed{{}, {}, std::vector<unsigned char>(16, 7)};
  sealed.salt.fill(1);
  sealed.nonce.fill(2);

  ASSERT_TRUE(write_vault(db, revision, epoch, sealed).ok());
  auto meta = read_vault_meta(db);
  ASSERT_TRUE(meta.ok() && meta->sealed);
  EXPECT_EQ(meta->revision, revision);
  EXPECT_EQ(meta->epoch, epoch);
  EXPECT_EQ(meta->sealed->salt, sealed.salt);
  EXPECT_EQ(meta->sealed->nonce, sealed.nonce);
  EXPECT_EQ(meta->sealed->ciphertext, sealed.ciphertext);

  ASSERT_TRUE(write_epoch(db, later_epoch).ok());
  meta = read_vault_meta(db);
  EXPECT_EQ(meta->revision, revision);
  EXPECT_EQ(meta->epoch, later_epoch);
  EXPECT_TRUE(meta->sealed);

  // The strings are passed swapped, so both columns must change for the assertions to hold, and
  // the sealed columns must be cleared.
  ASSERT_TRUE(wipe_vault(db, epoch, revision).ok());
  meta = read_vault_meta(db);
  EXPECT_EQ(meta->revision, epoch);
  EXPECT_EQ(meta->epoch, revision);
  EXPECT_FALSE(meta->sealed);
}

TEST_F(VaultTest, AWriteThatIsNotCommittedLeavesTheOldRow) {
  sqlite::Database db = open_ok();
  const std::string before = read_vault_meta(db)->epoch;
  {
    // The transaction is destroyed without a commit, so the write must be rolled back.
    sqlite::Transaction transaction(db);
    ASSERT_TRUE(transaction.began());
    ASSERT_TRUE(write_epoch(db, std::string(36, 'x')).ok());
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(read_vault_meta(db)->epoch, before);
}

TEST_F(VaultTest, AWriterWithoutItsRowFails) {
  sqlite::Database db = open_ok();
  // With the only row gone, write_epoch has nothing to update and must report failed.
  ASSERT_TRUE(db.execute("DELETE FROM record_vault"));
  auto written = write_epoch(db, std::string(36, 'x'));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), Code::failed);
}

struct RowCase {
  const char* name;
  const char* sql;
  Code code;
};

TEST_F(VaultTest, MalformedRowsAreRefused) {
  // Valid shapes from these cases: salt 16 bytes, nonce 24, ciphertext 16 to 33,554,448, revision
  // and epoch 36 characters, and salt and nonce present together.
  const RowCase cases[] = {
      {"salt without nonce", "UPDATE record_vault SET salt=zeroblob(16), ciphertext=zeroblob(16)", Code::invalid_data},
      {"nonce without salt", "UPDATE record_vault SET nonce=zeroblob(24)", Code::invalid_data},
      {"15-byte salt", "UPDATE record_vault SET salt=zeroblob(15), nonce=zeroblob(24), ciphertext=zeroblob(16)", Code::invalid_data},
      {"23-byte nonce", "UPDATE record_vault SET salt=zeroblob(16), nonce=zeroblob(23), ciphertext=zeroblob(16)", Code::invalid_data},
      {"15-byte ciphertext", "UPDATE record_vault SET salt=zeroblob(16), nonce=zeroblob(24), ciphertext=zeroblob(15)", Code::invalid_data},
      {"oversized ciphertext", "UPDATE record_vault SET salt=zeroblob(16), nonce=zeroblob(24), ciphertext=zeroblob(33554449)", Code::invalid_data},
      {"35-character revision", "UPDATE record_vault SET revision=substr(revision, 2)", Code::invalid_data},
      {"37-character epoch", "UPDATE record_vault SET epoch=epoch || 'x'", Code::invalid_data},
      {"format 2", "UPDATE record_vault SET format=2", Code::protected_version},
      {"schema number 2", "PRAGMA user_version=2", Code::protected_version},
      {"no row", "DELETE FROM record_vault", Code::failed},
  };
  for (const RowCase& c : cases) {
    sqlite::Database db = open_ok();
    ASSERT_TRUE(db.execute("BEGIN"));
    ASSERT_TRUE(db.execute(c.sql)) << c.name;
    auto meta = read_vault_meta(db);
    ASSERT_FALSE(meta.ok()) << c.name;
    EXPECT_EQ(meta.error(), c.code) << c.name;
    ASSERT_TRUE(db.execute("ROLLBACK"));
  }
}

TEST_F(VaultTest, TheLargestCiphertextIsRead) {
  sqlite::Database db = open_ok();
  // One byte less than the oversized case above, the largest ciphertext that still reads.
  ASSERT_TRUE(db.execute("UPDATE record_vault SET salt=zeroblob(16), nonce=zeroblob(24), ciphertext=zeroblob(33554448)"));
  auto meta = read_vault_meta(db);
  ASSERT_TRUE(meta.ok() && meta->sealed);
  EXPECT_EQ(meta->sealed->ciphertext.size(), 33554448u);
}

}  // namespace
}  // namespace nimbrel::logging_service
