#include "common/sqlite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "fakes/temp_dir.hpp"

namespace nimbrel::common::sqlite {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(dir_.path() / "test.sqlite");
    ASSERT_FALSE(opened.error);
    database_ = std::move(opened.database);
    ASSERT_TRUE(apply_shared_pragmas(database_));
    ASSERT_TRUE(database_.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, value BLOB)"));
  }

  int count() {
    Statement select(database_, "SELECT count(*) FROM t");
    EXPECT_EQ(select.step(), Step::row);
    return static_cast<int>(select.column_int64(0));
  }

  testing::TempDir dir_;
  Database database_;
};

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
  {
    Transaction transaction(database_);
    ASSERT_TRUE(transaction.began());
    ASSERT_TRUE(database_.execute("INSERT INTO t(id) VALUES(1)"));
  }
  EXPECT_FALSE(database_.in_transaction());
  EXPECT_EQ(count(), 0);
  {
    Transaction transaction(database_);
    ASSERT_TRUE(database_.execute("INSERT INTO t(id) VALUES(2)"));
    ASSERT_TRUE(transaction.commit());
  }
  EXPECT_EQ(count(), 1);
}

TEST_F(SqliteTest, BlobsKeepTheirBytesAndAnEmptyBlobIsNotNull) {
  const std::vector<unsigned char> bytes = {0, 1, 0, 255};
  for (const auto& value : {bytes, std::vector<unsigned char>{}}) {
    Statement insert(database_, "INSERT OR REPLACE INTO t(id, value) VALUES(1, ?1)");
    ASSERT_TRUE(insert.bind_blob(1, value));
    ASSERT_EQ(insert.step(), Step::done);
    Statement select(database_, "SELECT value FROM t WHERE id=1");
    ASSERT_EQ(select.step(), Step::row);
    EXPECT_EQ(select.column_type(0), SQLITE_BLOB);
    const auto read = select.column_blob(0);
    EXPECT_EQ(std::vector<unsigned char>(read.begin(), read.end()), value);
  }
}

TEST_F(SqliteTest, UserVersionReadsTheSchemaNumber) {
  EXPECT_EQ(database_.user_version(), 0u);
  ASSERT_TRUE(database_.execute("PRAGMA user_version=7"));
  EXPECT_EQ(database_.user_version(), 7u);
  ASSERT_TRUE(database_.execute("PRAGMA user_version=-1"));
  EXPECT_EQ(database_.user_version(), std::nullopt);
}

TEST_F(SqliteTest, ChangesCountsTheRowsOfTheLastWrite) {
  ASSERT_TRUE(database_.execute("INSERT INTO t(id) VALUES(1),(2),(3)"));
  EXPECT_EQ(database_.changes(), 3);
  ASSERT_TRUE(database_.execute("UPDATE t SET value=x'00' WHERE id>1"));
  EXPECT_EQ(database_.changes(), 2);
  ASSERT_TRUE(database_.execute("UPDATE t SET value=NULL WHERE id=9"));
  EXPECT_EQ(database_.changes(), 0);
}

// The descriptors of this process that name the file.
int descriptors_on(const std::filesystem::path& file) {
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == file) ++found;
  }
  return found;
}

TEST_F(SqliteTest, AConnectionDroppedBeforeItsStatementClosesWithTheStatement) {
  const auto file = std::filesystem::canonical(dir_.path()) / "other.sqlite";
  {
    auto opened = open_database(file);
    ASSERT_FALSE(opened.error);
    auto statement = std::make_unique<Statement>(opened.database, "SELECT 1");
    ASSERT_EQ(statement->step(), Step::row);
    ASSERT_EQ(descriptors_on(file), 1);
    { Database dropped = std::move(opened.database); }
    statement.reset();
  }
  EXPECT_EQ(descriptors_on(file), 0);
}

TEST_F(SqliteTest, ABadStatementIsNotOk) {
  Statement broken(database_, "SELECT nothing FROM nowhere");
  EXPECT_FALSE(broken.ok());
}

}  // namespace
}  // namespace nimbrel::common::sqlite
