/*
 * Exercises the SQLite wrapper on real files in a temporary folder: values bound and read back,
 * the codes of failing calls, and an immutable read-only open. Expected failures go through one
 * helper that turns a thrown DatabaseError into its code, to be compared with the wrapper's
 * constants. Where two connections or a reopen matter, scopes and declaration order decide which
 * connection is open when.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/store/Database.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using engine::Database;
using engine::DatabaseError;

namespace {

class DatabaseTest : public ::testing::Test {
 protected:
  testsupport::TempFolder dir_;
};

// Returns the code of the DatabaseError that fn throws, or kOk when fn returns normally. Another
// exception type is not caught and fails the test.
int codeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DatabaseError& e) {
    return e.code();
  }
  return Database::kOk;
}

TEST_F(DatabaseTest, BindStepAndReadColumnsBack) {
  Database db(dir_ / "t.db");
  db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT)");
  auto insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3)");
  // The explicit length 3 keeps the NUL and the y; built from the literal alone, the string would
  // end after x.
  const std::string withNul("x\0y", 3);
  insert.bind(1, int64_t{1} << 40).bind(2, 2.5).bind(3, std::string_view(withNul));
  EXPECT_FALSE(insert.step());
  EXPECT_EQ(db.changes(), 1);
  insert.reset();  // clears bindings: the next row is NULL, NULL, ""
  // A default-constructed view has a null data pointer, which sqlite3_bind_text takes as NULL, yet
  // this row must hold an empty text.
  insert.bind(3, std::string_view());
  EXPECT_FALSE(insert.step());
  EXPECT_EQ(db.lastInsertRowId(), 2);

  auto select = db.prepare("SELECT i, r, s FROM t ORDER BY rowid");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.columnCount(), 3);
  EXPECT_EQ(select.columnInt(0), int64_t{1} << 40);
  EXPECT_DOUBLE_EQ(select.columnDouble(1), 2.5);
  EXPECT_EQ(select.columnText(2), withNul);
  ASSERT_TRUE(select.step());
  EXPECT_TRUE(select.columnIsNull(0));
  EXPECT_TRUE(select.columnIsNull(1));
  EXPECT_FALSE(select.columnIsNull(2)) << "an empty text is not NULL";
  EXPECT_EQ(select.columnText(2), "");
  EXPECT_FALSE(select.step());
}

TEST_F(DatabaseTest, FailuresCarrySqliteCodes) {
  {
    std::ofstream(dir_ / "junk.db", std::ios::binary) << std::string(2048, 'j');
    // Opening junk succeeds because SQLite reads the header lazily; the error comes with the first
    // statement.
    Database junk(dir_ / "junk.db");
    EXPECT_EQ(codeOf([&] { junk.exec("SELECT * FROM sqlite_master"); }), Database::kNotADb);
    EXPECT_EQ(junk.lastErrorCode(), Database::kNotADb);
  }
  EXPECT_EQ(codeOf([&] { Database(dir_ / "missing" / "x.db"); }), Database::kCantOpen);
  EXPECT_EQ(codeOf([&] { Database(dir_ / "absent.db", Database::kOpenReadWrite); }),
            Database::kCantOpen)
      << "no create flag";

  Database db(dir_ / "t.db");
  db.exec("CREATE TABLE t (k TEXT PRIMARY KEY)");
  EXPECT_EQ(codeOf([&] { db.prepare("SELECT nope FROM t"); }), Database::kError);
  EXPECT_NE(db.errorText().find("nope"), std::string::npos) << db.errorText();

  // Another connection holding the write lock is reported as busy, not as a broken file.
  Database other(dir_ / "t.db");
  other.exec("BEGIN EXCLUSIVE");
  // With no timeout the step fails at once. Waiting would be useless, as the lock is held by this
  // same thread.
  db.setBusyTimeout(std::chrono::milliseconds(0));
  auto insert = db.prepare("INSERT INTO t VALUES ('a')");
  EXPECT_EQ(codeOf([&] { insert.step(); }), Database::kBusy);
  other.exec("COMMIT");
  EXPECT_FALSE(insert.step()) << "the failed step left the statement reusable";
  // The INSERT has finished once, so this step runs it again and the second 'a' breaks the primary
  // key.
  EXPECT_EQ(codeOf([&] { insert.step(); }), Database::kConstraint) << "the key exists";
}

TEST_F(DatabaseTest, ImmutableOpenReadsAFileWhateverItsPathHolds) {
  // The immutable open goes through a URI: characters that mean something there must stay part
  // of the path.
  const fs::path folder = dir_ / "odd ?name#with%25 signs&=";
  fs::create_directories(folder);
  {
    // Closing the last connection folds the WAL into the main file. An immutable open ignores a
    // -wal, so the row has to be there.
    Database db(folder / "t.db");
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept')");
  }
  // Left unescaped in the URI, ? would start the query, # the fragment, and %25 would decode to a
  // bare %.
  Database db(folder / "t.db", Database::kOpenReadOnly | Database::kOpenImmutable);
  EXPECT_TRUE(db.readOnly());
  EXPECT_EQ(db.queryText("SELECT v FROM t"), "kept");
  EXPECT_FALSE(fs::exists(folder / "t.db-shm")) << "nothing made beside it";
  EXPECT_EQ(codeOf([&] { db.exec("INSERT INTO t VALUES ('no')"); }), Database::kReadOnly);
}

}  // namespace
