/*
 * Checks a typed key-value save kept in an SQLite file: reads and writes, survival of a reopen and
 * of SIGKILL, unusable files moved aside, and writes that cannot reach the disk. Tests of
 * persistence let one SavedState go out of scope, or have its process killed, and open the same
 * path again, so the values they read come from the file and not from memory. What is logged
 * counts as much as what is returned: the callback's lines are collected in a vector, while debug
 * lines go to stderr and are captured there.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SavedState.h"
#include "store_support.h"
#include "tests/support/LogLevelScope.h"

namespace fs = std::filesystem;
using engine::SavedState;

namespace {

using namespace store_test;
using testsupport::LogLevelScope;

class SavedStateTest : public ::testing::Test {
 protected:
  // The fixture does not create the data folder, so a test that puts a file here before opening
  // the save must create the parent itself.
  fs::path saveFile() const { return dir_.path() / "data" / "save.db"; }
  // Each save opened with this callback in one test appends to the same log_, so counts add up
  // across reopens.
  SavedState::Log logger() {
    return [this](const std::string& line) { log_.push_back(line); };
  }

  TempFolder dir_;
  std::vector<std::string> log_;
};

TEST_F(SavedStateTest, AbsentKeysReadZeroAndEmptyWithoutComplaint) {
  SavedState save(saveFile(), logger());
  EXPECT_TRUE(fs::exists(saveFile())) << "parent folders and file are created";
  EXPECT_EQ(save.getInt("never"), 0);
  EXPECT_EQ(save.getText("never"), "");
  EXPECT_FALSE(save.hasKey("never"));
  EXPECT_FALSE(save.movedAside().has_value());
  EXPECT_TRUE(log_.empty());
}

TEST_F(SavedStateTest, KeysAreCaseSensitiveAndTyped) {
  SavedState save(saveFile(), logger());
  ASSERT_TRUE(save.setInt("level", 3));
  ASSERT_TRUE(save.setInt("Levels", 11));
  ASSERT_TRUE(save.setText("LEVEL", "caps"));

  EXPECT_EQ(save.getInt("level"), 3);
  EXPECT_EQ(save.getInt("Levels"), 11);
  EXPECT_EQ(save.getText("LEVEL"), "caps");
  // Neither spelling was written, but a lookup that ignored case would find one: "Level" would
  // match "level", and "levels" would match "Levels".
  EXPECT_FALSE(save.hasKey("Level"));
  EXPECT_FALSE(save.hasKey("levels"));
  EXPECT_TRUE(log_.empty());

  // Reading with the other type reads as absent. It is the developer's business, not the
  // player's: a debug line naming the key, nothing in the game's log.
  for (const auto level : {engine::LogLevel::debug, engine::LogLevel::info}) {
    const LogLevelScope scope(level);
    ::testing::internal::CaptureStderr();
    // Both reads ask for the wrong type: "level" holds 3 and "LEVEL" holds "caps". The order of
    // the calls is the order of the expected debug lines.
    EXPECT_EQ(save.getText("level"), "");
    EXPECT_EQ(save.getInt("LEVEL"), 0);
    // Ends the capture begun in this pass. gtest allows one stderr capture at a time, so the next
    // pass could not start its own otherwise.
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (level == engine::LogLevel::debug) {
      EXPECT_EQ(err,
                "[debug] [save] \"level\" holds a number, read as a text; treated as absent\n"
                "[debug] [save] \"LEVEL\" holds a text, read as a number; treated as absent\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
  EXPECT_TRUE(log_.empty());
  // The wrong-type read changed nothing.
  EXPECT_EQ(save.getInt("level"), 3);
  EXPECT_EQ(save.getText("LEVEL"), "caps");
}

// What tools (the driver) show of an entry: its type and value as stored, with no line anywhere.
TEST_F(SavedStateTest, StoredReportsTheEntryAsItIsWithoutALine) {
  SavedState save(saveFile(), logger());
  ASSERT_TRUE(save.setInt("coins", -7));
  ASSERT_TRUE(save.setText("plate", "TX-1"));
  ASSERT_TRUE(save.setText("empty", ""));
  using Type = SavedState::Stored::Type;
  // The field that does not fit the type is expected to be zero or empty. "empty" and "never"
  // agree in both fields, and only the type tells them apart.
  const struct {
    const char* key;
    Type type;
    int32_t intValue;
    const char* text;
  } cases[] = {{"coins", Type::kInt, -7, ""},
               {"plate", Type::kText, 0, "TX-1"},
               {"empty", Type::kText, 0, ""},
               {"never", Type::kNone, 0, ""}};
  // Debug is the level at which a wrong-type read prints, so silence here comes from stored() and
  // not from a filter.
  const LogLevelScope scope(engine::LogLevel::debug);
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const SavedState::Stored got = save.stored(c.key);
    EXPECT_EQ(got.type, c.type);
    EXPECT_EQ(got.exists(), c.type != Type::kNone);
    EXPECT_EQ(got.intValue, c.intValue);
    EXPECT_EQ(got.text, c.text);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(log_.empty());
}

TEST(SavedStateIndexed, AppendsTheDecimalIndex) {
  const struct {
    const char* prefix;
    int index;
    const char* key;
  } cases[] = {
      {"car", 2, "car2"}, {"car", 10, "car10"}, {"Adcount", 4, "Adcount4"}, {"car", 0, "car0"}};
  // The index is appended without separator or padding: 10 gives "car10", and 0 is still written,
  // as "car0".
  for (const auto& c : cases) EXPECT_EQ(SavedState::indexed(c.prefix, c.index), c.key);
}

TEST_F(SavedStateTest, ValuesSurviveReopen) {
  const std::string withNul("a\0b", 3);
  {
    SavedState save(saveFile(), logger());
    ASSERT_TRUE(save.setInt("min", INT32_MIN));
    ASSERT_TRUE(save.setInt("max", INT32_MAX));
    ASSERT_TRUE(save.setText("empty", ""));
    ASSERT_TRUE(save.setText("name", "Zoë — 出租车"));
    ASSERT_TRUE(save.setText("nul", withNul));
    ASSERT_TRUE(save.setInt("money", 10));
    ASSERT_TRUE(save.setInt("money", 250));  // overwrite
    ASSERT_TRUE(save.setInt("switched", 5));
    ASSERT_TRUE(save.setText("switched", "now text"));  // last write decides the type
  }
  SavedState save(saveFile(), logger());
  EXPECT_EQ(save.getInt("min"), INT32_MIN);
  EXPECT_EQ(save.getInt("max"), INT32_MAX);
  EXPECT_TRUE(save.hasKey("empty"));
  EXPECT_EQ(save.getText("empty"), "");
  EXPECT_EQ(save.getText("name"), "Zoë — 出租车");
  EXPECT_EQ(save.getText("nul"), withNul);
  EXPECT_EQ(save.getInt("money"), 250);
  EXPECT_EQ(save.getText("switched"), "now text");
  EXPECT_TRUE(log_.empty());
  // WAL mode is recorded in the database file itself, so a separate query sees what the save has
  // set.
  EXPECT_EQ(rawQuery(saveFile(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

// The write the child makes at step i, and how the parent checks it afterwards.
bool writeStep(SavedState& save, int i) {
  // Over 90 steps this makes 30 number keys, 30 text keys and 30 overwrites of one key. Step 3
  // stores n3 = 21, step 4 stores t4 = "value 4", and step 5 sets counter to 5.
  switch (i % 3) {
    case 0:
      return save.setInt(SavedState::indexed("n", i), i * 7);
    case 1:
      return save.setText(SavedState::indexed("t", i), "value " + std::to_string(i));
    default:
      return save.setInt("counter", i);  // one key overwritten again and again
  }
}

// Mirrors writeStep case by case, so a change to one needs the same change in the other.
void expectStep(const SavedState& save, int i) {
  switch (i % 3) {
    case 0:
      EXPECT_EQ(save.getInt(SavedState::indexed("n", i)), i * 7) << i;
      break;
    case 1:
      EXPECT_EQ(save.getText(SavedState::indexed("t", i)), "value " + std::to_string(i)) << i;
      break;
    default:
      // Only a lower bound holds, since later steps overwrite the key and the child may have run
      // on past the last report that was read. With 45 reports read, counter is at least 44.
      EXPECT_GE(save.getInt("counter"), i);
      break;
  }
}

TEST_F(SavedStateTest, AcknowledgedWritesSurviveSigkill) {
  constexpr int kWrites = 90;
  // Killed just after the final acknowledgement, and in the middle of the run.
  for (const int killAfter : {kWrites, kWrites / 2}) {
    SCOPED_TRACE("kill after " + std::to_string(killAfter) + " acknowledged writes");
    // Each kill point has its own folder, so the second pass cannot read values left by the first.
    const fs::path file = dir_.path() / ("kill" + std::to_string(killAfter)) / "save.db";
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ack[0]);
      // Opened after the fork, because an SQLite connection must not be carried into a child
      // process.
      SavedState save(file);
      for (int i = 0; i < kWrites; ++i) {
        const bool ok = writeStep(save, i);
        const int report = ok ? i : -1;
        // The index is sent only after the write has returned, so each number the parent reads
        // stands for a write reported as saved. A failed write sends -1, which trips the parent's
        // assertion. _exit leaves without running destructors or the rest of the copied test
        // runner.
        if (write(ack[1], &report, sizeof report) != sizeof report || !ok) _exit(1);
      }
      // Leaving this block would close the save cleanly, and the test is about what a killed
      // process leaves behind.
      for (;;) pause();  // wait for the kill
    }
    // With the parent's copy of the write end closed, read() returns 0 if the child dies early;
    // left open, it would block for ever.
    close(ack[1]);
    int lastAck = -1;
    int report = 0;
    // The count is tested before read(). After report 89 the child only pauses with its pipe end
    // open, so one more read would hang. For 45 the loop takes reports 0 to 44 while the child
    // keeps writing.
    while (lastAck + 1 < killAfter && read(ack[0], &report, sizeof report) == sizeof report) {
      ASSERT_EQ(report, lastAck + 1) << "child failed a write";
      lastAck = report;
    }
    kill(child, SIGKILL);
    int status = 0;
    // Waiting ensures the child is gone before its file is opened, and the status shows that it
    // was killed and did not exit by itself.
    waitpid(child, &status, 0);
    close(ack[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(lastAck + 1, killAfter);

    EXPECT_EQ(rawQuery(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    SavedState save(file, logger());
    for (int i = 0; i <= lastAck; ++i) expectStep(save, i);
    EXPECT_FALSE(save.movedAside().has_value());
  }
  EXPECT_TRUE(log_.empty());
}

// Files SQLite cannot use as a save. Each makes the file at `file`, and may add companions.
struct BadFileCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

const BadFileCase kBadFiles[] = {
    {"garbage bytes",
     [](const fs::path& file) {
       std::string bytes;
       // A fixed pattern, so each run gets the same file. It starts 7, 138, 13, and as 131 is odd
       // it passes through all 256 byte values before repeating.
       for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
       writeBytes(file, bytes);
     }},
    {"garbage with companions",
     [](const fs::path& file) {
       writeBytes(file, "this is not a database, it is a note");
       // Companions have to move with their file; left behind, they would sit beside the fresh
       // save under the names SQLite uses for its own log and index.
       writeBytes(companion(file, "-wal"), "old log");
       writeBytes(companion(file, "-shm"), "old index");
     }},
    {"damaged page",
     [](const fs::path& file) {
       // Builds a real database whose first page stays valid, so the file passes for a usable one
       // until its table is read.
       rawQuery(file,
                "PRAGMA page_size=4096; CREATE TABLE entries (key TEXT PRIMARY KEY, kind "
                "INTEGER, int_value INTEGER, text_value TEXT); WITH RECURSIVE n(i) AS (SELECT 1 "
                "UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO entries SELECT 'k' || "
                "i, 1, i, NULL FROM n;");
       std::string bytes = readBytes(file);
       ASSERT_GT(bytes.size(), 8192u);
       // Page 2 starts at byte 4096. Its first 8 bytes stay, and bytes 4104 to 4303 become 0xff.
       // Replacing 200 bytes with 200 keeps the file's length, so only the content is wrong.
       bytes.replace(4096 + 8, 200, 200, '\xff');  // the table's root page
       writeBytes(file, bytes);
     }},
};

TEST_F(SavedStateTest, UnusableFileIsMovedAsideIntactAndAFreshSaveStarts) {
  for (const auto& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    // The log is shared by all the cases; emptied here, the count of one below stands for this
    // file alone.
    log_.clear();
    const fs::path file = dir_.path() / c.name / "save.db";
    fs::create_directories(file.parent_path());
    c.make(file);
    // Contents are read before the save is opened, since opening it moves the originals away. For
    // a case without companions the list stays empty and the later loop checks nothing.
    const std::string bytes = readBytes(file);
    std::vector<std::pair<const char*, std::string>> companions;
    for (const char* suffix : {"-wal", "-shm"})
      if (fs::exists(companion(file, suffix)))
        companions.emplace_back(suffix, readBytes(companion(file, suffix)));

    {
      SavedState save(file, logger());
      ASSERT_TRUE(save.movedAside().has_value());
      const fs::path aside = *save.movedAside();
      EXPECT_EQ(aside.parent_path(), file.parent_path());
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. The log checks use the same form.
      EXPECT_EQ(aside.filename().string().rfind("save.db.bad-", 0), 0u) << aside;
      EXPECT_EQ(readBytes(aside), bytes) << "moved, byte for byte";
      for (const auto& [suffix, content] : companions)
        EXPECT_EQ(readBytes(companion(aside, suffix)), content) << suffix;

      // The whole move gives a single line, even when companions go along, and it names both the
      // old path and the new one.
      ASSERT_EQ(log_.size(), 1u);
      EXPECT_EQ(log_[0].rfind("[save]", 0), 0u);
      EXPECT_NE(log_[0].find(file.string()), std::string::npos) << log_[0];
      EXPECT_NE(log_[0].find(aside.string()), std::string::npos) << log_[0];

      // In the damaged database k1 held 1, so a 0 shows that no old row was carried over.
      EXPECT_EQ(save.getInt("k1"), 0) << "the fresh save starts empty";
      EXPECT_TRUE(save.setInt("k1", 42));
    }
    // This open finds the fresh save in place, so nothing is moved and the log keeps its one line.
    SavedState reopened(file, logger());
    EXPECT_FALSE(reopened.movedAside().has_value());
    EXPECT_EQ(reopened.getInt("k1"), 42);
    EXPECT_EQ(log_.size(), 1u);
  }
}

TEST_F(SavedStateTest, SecondBadFileGetsItsOwnName) {
  const fs::path file = saveFile();
  fs::create_directories(file.parent_path());
  writeBytes(file, "first garbage");
  fs::path first;
  {
    SavedState save(file, logger());
    ASSERT_TRUE(save.movedAside());
    first = *save.movedAside();
  }
  // The first open left a fresh, valid save under this name, which must make way for the second
  // bad file.
  fs::remove(file);
  writeBytes(file, "second garbage");
  SavedState save(file, logger());
  ASSERT_TRUE(save.movedAside());
  // The two moves come moments apart, and a repeated name would put the first file's content at
  // risk.
  EXPECT_NE(*save.movedAside(), first);
  EXPECT_EQ(readBytes(first), "first garbage");
  EXPECT_EQ(readBytes(*save.movedAside()), "second garbage");
}

// A write that fails after a normal open (here the file refuses it) is reported with its key,
// and the running game keeps the value.
TEST_F(SavedStateTest, RefusedWriteReturnsFalseLogsTheKeyAndKeepsTheValueInMemory) {
  const fs::path file = saveFile();
  {
    // This first save creates the entries table that the trigger needs, and stores the 4 that is
    // read back later.
    SavedState save(file);
    ASSERT_TRUE(save.setInt("level", 4));
  }
  // The trigger aborts each INSERT into entries but leaves reading alone, so the next open
  // succeeds and only the writes fail.
  rawQuery(file,
           "CREATE TRIGGER refuse BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'disk "
           "refused'); END;");
  SavedState save(file, logger());
  EXPECT_EQ(save.getInt("level"), 4) << "what was there is still read";
  ASSERT_TRUE(log_.empty());

  EXPECT_FALSE(save.setInt("level", 5));
  EXPECT_FALSE(save.setText("plate", "TX-1"));
  // One line for each refused write, in the order of the calls: the first names level, the second
  // plate.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].rfind("[save]", 0), 0u);
  EXPECT_NE(log_[0].find("level"), std::string::npos) << log_[0];
  EXPECT_NE(log_[1].find("plate"), std::string::npos) << log_[1];
  // Memory and file now differ: the running save answers 5, while the refused insert left 4 on
  // disk.
  EXPECT_EQ(save.getInt("level"), 5);
  EXPECT_EQ(save.getText("plate"), "TX-1");
  EXPECT_FALSE(save.movedAside().has_value());
}

TEST(SavedStateNoFile, WritesFailWhenTheFolderCannotBeMade) {
  TempFolder dir;
  // A regular file in the folder's place stops even root, whom permission bits would not.
  writeBytes(dir.path() / "blocker", "a file where the folder should be");
  std::vector<std::string> log;
  SavedState save(dir.path() / "blocker" / "save.db",
                  [&](const std::string& line) { log.push_back(line); });
  ASSERT_EQ(log.size(), 1u) << "the open failure is reported once";
  EXPECT_EQ(log[0].rfind("[save]", 0), 0u);
  EXPECT_FALSE(save.movedAside().has_value());
  // What blocks the path is not a bad save, so it is neither renamed nor changed.
  EXPECT_EQ(readBytes(dir.path() / "blocker"), "a file where the folder should be");

  EXPECT_FALSE(save.setInt("fare", 12));
  // A refused write after a good open adds a line for its key; a save that never opened adds none,
  // though setInt still returns false and memory keeps the 12.
  EXPECT_EQ(log.size(), 1u) << "the open already said progress is not saved";
  EXPECT_EQ(save.getInt("fare"), 12);
}

}  // namespace
