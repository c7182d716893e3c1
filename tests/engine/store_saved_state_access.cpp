// A save the player may read but not write, or not even read, is not a broken save: it is never
// moved aside, the game plays on, and the log says once that progress will not be kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/store/SavedState.h"
#include "store_support.h"

namespace fs = std::filesystem;
using engine::SavedState;

namespace {

using namespace store_test;

// Writes level 4 and closes cleanly, or, when `crash`, is killed right after the write was
// acknowledged, so the value sits only in the -wal.
void makeSave(const fs::path& file, bool crash) {
  // Leaving this scope destroys the SavedState, and closing the last connection to a WAL database
  // lets SQLite fold the log into the main file.
  if (!crash) {
    SavedState save(file);
    ASSERT_TRUE(save.setInt("level", 4));
    return;
  }
  // The crash needs its own process: SIGKILL cannot be caught, so the child's SavedState
  // destructor does not run and the log is not folded in at close.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SavedState save(file);
    // A normal exit leaves WIFSIGNALED false, so the parent reports a failed write instead of
    // taking it for the crash.
    if (!save.setInt("level", 4)) _exit(1);
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed";
  ASSERT_TRUE(fs::exists(companion(file, "-wal")));
}

// One case: how the save is made, then the modes put on it and its folder. The name becomes the
// end of the test's name, so it must be unique and made of letters and digits.
struct Restriction {
  const char* name;
  bool crash;
  fs::perms fileMode;
  fs::perms folderMode;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const Restriction& r, std::ostream* os) { *os << r.name; }

constexpr fs::perms kReadOnly = fs::perms::owner_read;
constexpr fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write;
// The exec bit lets paths inside the folder be reached and the read bit lets namesIn list it;
// without the write bit nothing in it can be created, renamed or deleted.
constexpr fs::perms kFolderReadOnly = fs::perms::owner_read | fs::perms::owner_exec;
constexpr fs::perms kFolderOpen = fs::perms::owner_all;

class SavedStateReadOnly : public ::testing::TestWithParam<Restriction> {};

TEST_P(SavedStateReadOnly, PlaysOnWithTheProgressAndSaysOnceThatItIsNotSaved) {
  const Restriction& r = GetParam();
  TempFolder dir;
  const bool ran = runAsOrdinaryUser(dir.path(), [&] {
    const fs::path folder = dir.path() / "data";
    const fs::path file = folder / "save.db";
    makeSave(file, r.crash);
    fs::permissions(file, r.fileMode);
    fs::permissions(folder, r.folderMode);
    const std::vector<std::string> names = namesIn(folder);
    const std::string bytes = readBytes(file);

    std::vector<std::string> log;
    {
      SavedState save(file, [&](const std::string& line) { log.push_back(line); });
      EXPECT_FALSE(save.movedAside().has_value());
      EXPECT_EQ(save.getInt("level"), 4) << "the progress is read";
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("[save] " + file.string() + " cannot be written", 0), 0u) << log[0];
      EXPECT_NE(log[0].find("progress will not be saved"), std::string::npos) << log[0];

      EXPECT_FALSE(save.setInt("level", 5));
      EXPECT_FALSE(save.setText("plate", "TX-1"));
      EXPECT_EQ(save.getInt("level"), 5) << "the running game keeps what the player did";
      EXPECT_EQ(save.getText("plate"), "TX-1");
      EXPECT_EQ(log.size(), 1u) << "said once, not at every write";
      EXPECT_FALSE(save.persistent());
      EXPECT_EQ(save.unsavedReason(), "the save is read-only");
    }
    EXPECT_EQ(namesIn(folder), names) << "nothing moved aside or added";
    EXPECT_EQ(readBytes(file), bytes);
  });
  if (!ran)
    GTEST_SKIP() << "running as root, which reads and writes through mode bits, and the "
                    "rights cannot be given up here";
}

// A read-only folder matters even when the file is writable, since SQLite's WAL mode normally
// creates its -wal and -shm files beside the save.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavedStateReadOnly,
    ::testing::Values(Restriction{"ReadOnlyFile", false, kReadOnly, kFolderOpen},
                      Restriction{"ReadOnlyFolder", false, kReadWrite, kFolderReadOnly},
                      Restriction{"ReadOnlyFileAndFolder", false, kReadOnly, kFolderReadOnly},
                      Restriction{"ReadOnlyFileAfterACrash", true, kReadOnly, kFolderOpen},
                      Restriction{"ReadOnlyFolderAfterACrash", true, kReadWrite, kFolderReadOnly}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedStateUnreadable, IsLeftWhereItIsAndTheGamePlaysOnWithoutSaving) {
  TempFolder dir;
  const bool ran = runAsOrdinaryUser(dir.path(), [&] {
    const fs::path folder = dir.path() / "data";
    const fs::path file = folder / "save.db";
    makeSave(file, false);
    fs::permissions(file, fs::perms::none);
    const std::vector<std::string> names = namesIn(folder);

    std::vector<std::string> log;
    {
      SavedState save(file, [&](const std::string& line) { log.push_back(line); });
      EXPECT_FALSE(save.movedAside().has_value());
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("[save] " + file.string() + " cannot be read", 0), 0u) << log[0];
      EXPECT_NE(log[0].find("will not be saved"), std::string::npos) << log[0];
      EXPECT_EQ(save.getInt("level"), 0);

      EXPECT_FALSE(save.setInt("level", 2));
      EXPECT_EQ(save.getInt("level"), 2);
      EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(namesIn(folder), names);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::none) << "left as found";
  });
  if (!ran)
    GTEST_SKIP() << "running as root, which reads through mode bits, and the rights "
                    "cannot be given up here";
}

// The save is the player's alone: the folders the game makes for it and its files are for the
// user only, whatever umask the game was started with.
TEST(SavedStateFiles, AreForTheUserOnlyWhateverTheUmask) {
  TempFolder dir;
  const fs::path existing = dir.path() / "existing";
  fs::create_directories(existing);
  fs::permissions(existing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = existing / "made" / "deeper" / "save.db";
  {
    const Umask open(0);
    SavedState save(file);
    ASSERT_TRUE(save.setInt("level", 1));
    EXPECT_EQ(modeOf(existing), "0755") << "a folder that was there is left as it is";
    EXPECT_EQ(modeOf(existing / "made"), "0700");
    EXPECT_EQ(modeOf(existing / "made" / "deeper"), "0700");
    for (const char* suffix : {"", "-wal", "-shm"}) {
      ASSERT_TRUE(fs::exists(companion(file, suffix))) << suffix;
      EXPECT_EQ(modeOf(companion(file, suffix)), "0600") << suffix;
    }
  }
}

// Anything but a regular file under the save's name or a companion's is a save that cannot be
// opened: nothing is read or written through it, nothing waits on it, it stays as it is, one line
// names it, and the run plays on unsaved, which the save tells whoever shows the player.
TEST(SavedStateNotAFile, IsLeftAsItIsAndTheRunPlaysOnUnsaved) {
  // A FIFO would hold the open for ever: a hang ends the test run instead of blocking it.
  alarm(120);
  const struct {
    const char* name;  // what is put in the folder
    const char* what;  // as the log line says it
    std::function<void(const fs::path& at, const fs::path& elsewhere)> make;
  } cases[] = {
      {"save.db", "a symbolic link",
       [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); }},
      {"save.db", "a folder",
       [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
      {"save.db", "a FIFO", [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); }},
      {"save.db-wal", "a FIFO",
       [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); }},
      {"save.db-journal", "a FIFO",
       [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); }},
      {"save.db-shm", "a symbolic link",
       [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "save.db", elsewhere = dir.path() / "elsewhere.db";
    makeSave(elsewhere, false);
    if (std::string_view(c.name) != "save.db") makeSave(file, false);
    c.make(dir.path() / c.name, elsewhere);
    const std::vector<std::string> names = namesIn(dir.path());
    const std::string elsewhereBytes = readBytes(elsewhere);

    std::vector<std::string> log;
    {
      SavedState save(file, [&](const std::string& line) { log.push_back(line); });
      EXPECT_EQ(save.getInt("level"), 0) << "nothing is read from it";
      EXPECT_FALSE(save.setInt("level", 9));
      EXPECT_FALSE(save.persistent());
      EXPECT_EQ(save.unsavedReason(), "the save cannot be opened");
      EXPECT_FALSE(save.movedAside().has_value());
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].rfind("[save] " + (dir.path() / c.name).string() + " is " + c.what, 0), 0u)
          << log[0];
    }
    EXPECT_EQ(namesIn(dir.path()), names) << "nothing moved aside or added";
    EXPECT_EQ(readBytes(elsewhere), elsewhereBytes) << "written through the link";
  }
  alarm(0);

  TempFolder dir;
  SavedState save(dir.path() / "save.db");
  EXPECT_TRUE(save.persistent());
  EXPECT_EQ(save.unsavedReason(), "");
}

}  // namespace
