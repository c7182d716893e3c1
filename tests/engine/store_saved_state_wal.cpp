// A -wal beside the save that is not its own (the save was put back from a backup, or the log
// came from elsewhere) must not be replayed into it; the save's own log after a crash must be.
//
// A crash is stood in for by copying the save and its log while a SavedState still holds
// uncommitted-to-the-file frames: exactly what a kill leaves on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/store/SavedState.h"
#include "store_support.h"

namespace fs = std::filesystem;
using engine::SavedState;

namespace {

using namespace store_test;

// The save's file and its log as a kill would leave them, copied into `to` (made if needed).
void copyAsCrashed(const fs::path& file, const fs::path& to) {
  fs::create_directories(to);
  ASSERT_TRUE(fs::exists(companion(file, "-wal"))) << "no log to copy";
  fs::copy_file(file, to / "save.db", fs::copy_options::overwrite_existing);
  fs::copy_file(companion(file, "-wal"), to / "save.db-wal", fs::copy_options::overwrite_existing);
}

// A save that was closed cleanly, holding who = `who`.
void makeClosedSave(const fs::path& file, const std::string& who) {
  fs::create_directories(file.parent_path());
  SavedState save(file);
  ASSERT_TRUE(save.setText("who", who));
  ASSERT_TRUE(save.setInt("level", static_cast<int>(who.size())));
}

std::string walSalt(const fs::path& wal) { return readBytes(wal).substr(16, 8); }

class SavedStateLog : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return dir_.path() / name / "save.db"; }
  SavedState::Log logger() {
    return [this](const std::string& line) { log_.push_back(line); };
  }

  // Opens the save at `file` and expects `who` in it, the log next to it kept aside byte for
  // byte, one line saying so, and a save that works from then on.
  void expectForeignLogKeptAside(const fs::path& file, const std::string& who) {
    const fs::path wal = companion(file, "-wal");
    const std::string walBytes = readBytes(wal);
    log_.clear();
    {
      SavedState save(file, logger());
      EXPECT_EQ(save.getText("who"), who) << "the save's own content, not the log's";
      EXPECT_EQ(save.getInt("level"), static_cast<int>(who.size()));
      EXPECT_FALSE(save.movedAside().has_value()) << "the save itself is fine";

      std::vector<fs::path> aside;
      for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind("save.db-wal.foreign-", 0) == 0)
          aside.push_back(entry.path());
      ASSERT_EQ(aside.size(), 1u) << "the foreign log is kept, under its own name";
      EXPECT_EQ(readBytes(aside[0]), walBytes);
      ASSERT_EQ(log_.size(), 1u);
      EXPECT_EQ(log_[0].rfind("[save] " + wal.string(), 0), 0u) << log_[0];
      EXPECT_NE(log_[0].find(aside[0].string()), std::string::npos) << log_[0];

      EXPECT_TRUE(save.setText("who", who + " again"));
    }
    SavedState reopened(file, logger());
    EXPECT_EQ(reopened.getText("who"), who + " again");
    EXPECT_EQ(log_.size(), 1u);
  }

  // Opens the save at `file` and expects the log's last write in it, with nothing said.
  void expectOwnLogReplayed(const fs::path& file, const std::string& who) {
    log_.clear();
    SavedState save(file, logger());
    EXPECT_EQ(save.getText("who"), who);
    EXPECT_TRUE(log_.empty()) << (log_.empty() ? "" : log_.front());
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find("foreign"), std::string::npos)
          << entry.path();
  }

  TempFolder dir_;
  std::vector<std::string> log_;
};

TEST_F(SavedStateLog, AnotherSavesLogIsKeptAsideAndTheSaveStaysAsItWas) {
  // A, killed with writes only in its log; B, another save, closed cleanly: B gets A's log.
  const fs::path a = at("a");
  const fs::path crashed = at("crashed");
  makeClosedSave(at("b"), "B");
  {
    fs::create_directories(a.parent_path());
    SavedState save(a);
    ASSERT_TRUE(save.setText("who", "A"));
    ASSERT_TRUE(save.setInt("level", 1));
    copyAsCrashed(a, crashed.parent_path());
  }
  fs::copy_file(companion(crashed, "-wal"), companion(at("b"), "-wal"));
  expectForeignLogKeptAside(at("b"), "B");

  // A with its own log still gets every acknowledged write back.
  expectOwnLogReplayed(crashed, "A");
}

TEST_F(SavedStateLog, ABackupPutBackBesideTheLogOfALaterRunKeepsTheBackup) {
  const fs::path file = at("save");
  const fs::path backup = dir_.path() / "backup.db";
  makeClosedSave(file, "backup");
  fs::copy_file(file, backup);
  {
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "later run"));
  }
  {
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "crashed run"));
    copyAsCrashed(file, at("crashed").parent_path());
  }
  fs::copy_file(backup, at("crashed"), fs::copy_options::overwrite_existing);
  expectForeignLogKeptAside(at("crashed"), "backup");
}

TEST_F(SavedStateLog, AnOldLogBesideANewerSaveKeepsTheNewerSave) {
  const fs::path file = at("save");
  fs::create_directories(file.parent_path());
  {
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "old"));
    copyAsCrashed(file, at("old").parent_path());
  }
  {
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "new"));
    ASSERT_TRUE(save.setInt("level", 3));
  }
  fs::copy_file(companion(at("old"), "-wal"), companion(file, "-wal"));
  expectForeignLogKeptAside(file, "new");
}

// Logs SQLite itself would refuse or misread: kept aside all the same, as found.
TEST_F(SavedStateLog, LogsThatCannotBelongToTheSaveAreKeptAside) {
  const fs::path source = at("source");
  fs::create_directories(source.parent_path());
  std::string realLog;
  {
    SavedState save(source);
    ASSERT_TRUE(save.setText("who", "someone else"));
    realLog = readBytes(companion(source, "-wal"));
  }
  ASSERT_GT(realLog.size(), 32u);

  const struct {
    const char* name;
    std::function<void(const fs::path& file)> makeSave;
    std::function<std::string()> log;
  } cases[] = {
      {"another page size",
       [](const fs::path& file) {
         fs::create_directories(file.parent_path());
         rawQuery(file,
                  "PRAGMA page_size=1024; CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, "
                  "kind INTEGER NOT NULL, int_value INTEGER, text_value TEXT); INSERT INTO "
                  "entries VALUES ('who', 2, NULL, 'small pages'), ('level', 1, 11, NULL); "
                  "PRAGMA journal_mode=WAL;");
       },
       [&] { return realLog; }},
      {"no log header", [](const fs::path& file) { makeClosedSave(file, "garbage beside"); },
       [] { return std::string(4096 + 32, 'w'); }},
      {"a damaged log header", [](const fs::path& file) { makeClosedSave(file, "damaged beside"); },
       [&] {
         std::string bytes = realLog;
         bytes[17] ^= 0x40;  // a salt byte: the header's checksum no longer matches
         return bytes;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = at(c.name);
    c.makeSave(file);
    ASSERT_FALSE(fs::exists(companion(file, "-wal"))) << "closed cleanly";
    const std::string who = rawQuery(file, "SELECT text_value FROM entries WHERE key = 'who'")[0];
    writeBytes(companion(file, "-wal"), c.log());
    expectForeignLogKeptAside(file, who);
  }
}

// A save made before save generations (or by another tool) reads generation 0, which says
// nothing about any log. Its first open here gives it one in the file itself, so that a game
// killed afterwards, as a phone ends it, leaves a save that tells its own log from another's.
TEST_F(SavedStateLog, ASaveWithoutAGenerationGetsOneAtItsFirstOpenAndRefusesAForeignLogThen) {
  const fs::path legacy = at("legacy");
  fs::create_directories(legacy.parent_path());
  rawQuery(legacy,
           "PRAGMA journal_mode=WAL; CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind "
           "INTEGER NOT NULL, int_value INTEGER, text_value TEXT); INSERT INTO entries VALUES "
           "('who', 2, NULL, 'legacy'), ('level', 1, 6, NULL);");
  ASSERT_EQ(readBytes(legacy).substr(60, 4), std::string(4, '\0')) << "generation 0";
  {
    fs::create_directories(at("other").parent_path());
    SavedState other(at("other"));
    ASSERT_TRUE(other.setText("who", "other"));
    ASSERT_TRUE(other.setInt("level", 9));
    copyAsCrashed(at("other"), at("other-killed").parent_path());
  }
  {
    SavedState save(legacy);
    ASSERT_TRUE(save.setText("who", "legacy run"));
    ASSERT_TRUE(save.setInt("level", 10));
    copyAsCrashed(legacy, at("killed").parent_path());
    copyAsCrashed(legacy, at("killed-own").parent_path());
  }
  EXPECT_NE(readBytes(at("killed")).substr(60, 4), std::string(4, '\0'));
  expectOwnLogReplayed(at("killed-own"), "legacy run");
  fs::copy_file(companion(at("other-killed"), "-wal"), companion(at("killed"), "-wal"),
                fs::copy_options::overwrite_existing);
  expectForeignLogKeptAside(at("killed"), "legacy");
}

// The save's own log after a crash, in the states a crash can leave it in.
TEST_F(SavedStateLog, TheSavesOwnLogIsReplayed) {
  {
    SCOPED_TRACE("after a checkpoint, before the log starts over");
    const fs::path file = at("checkpointed");
    fs::create_directories(file.parent_path());
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "one"));
    ASSERT_TRUE(save.setText("who", "two"));
    rawQuery(file, "PRAGMA wal_checkpoint(PASSIVE)");
    copyAsCrashed(file, at("checkpointed-copy").parent_path());
    expectOwnLogReplayed(at("checkpointed-copy"), "two");
  }
  {
    SCOPED_TRACE("the log started over after a checkpoint");
    const fs::path file = at("restarted");
    fs::create_directories(file.parent_path());
    SavedState save(file);
    ASSERT_TRUE(save.setText("who", "one"));
    const std::string saltBefore = walSalt(companion(file, "-wal"));
    rawQuery(file, "PRAGMA wal_checkpoint(PASSIVE)");
    ASSERT_TRUE(save.setText("who", "two"));
    ASSERT_TRUE(save.setInt("level", 2));
    ASSERT_NE(walSalt(companion(file, "-wal")), saltBefore) << "the log did not start over";
    copyAsCrashed(file, at("restarted-copy").parent_path());
    expectOwnLogReplayed(at("restarted-copy"), "two");
  }
  {
    SCOPED_TRACE("a save made before save generations");
    const fs::path file = at("legacy");
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE entries (key TEXT PRIMARY KEY "
                           "NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, text_value TEXT); "
                           "INSERT INTO entries VALUES ('who', 2, NULL, 'legacy');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    copyAsCrashed(file, at("legacy-copy").parent_path());
    sqlite3_close(db);
    expectOwnLogReplayed(at("legacy-copy"), "legacy");
  }
}

}  // namespace
