// The saved state through the real executable: the driver's reads leave the game's log alone, so
// checks of the exact lines other parts of the game write there stay exact.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <cstdio>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;
namespace fs = scenario::fs;

std::string contentOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int linesNaming(const std::string& log, const std::string& what) {
  int lines = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines += line.find(what) != std::string::npos;
  return lines;
}

TEST(DriverSavedState, GetReportsTheEntryAsStoredAndAddsNothingToTheGamesLog) {
  DriverProcess taxi;
  taxi.ok("frames 2");
  taxi.ok("set-text plate TX-1");
  taxi.ok("set-int coins 250");
  const json before = taxi.ok("platform")["log"];

  const struct {
    const char* key;
    bool exists;
    const char* type;
    int integer;
    const char* text;
  } cases[] = {
      {"plate", true, "text", 0, "TX-1"},
      {"coins", true, "int", 250, ""},
      {"never", false, nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const json got = taxi.ok(std::string("get ") + c.key);
    EXPECT_EQ(got.at("exists"), c.exists);
    EXPECT_EQ(got.at("type"), c.type ? json(c.type) : json(nullptr));
    EXPECT_EQ(got.at("int"), c.integer);
    EXPECT_EQ(got.at("text"), c.text);
  }
  EXPECT_EQ(taxi.ok("platform")["log"], before) << "get wrote into the game's log";
}

// A broken analytics file is the game's own business: its one line reaches the game's log (the
// platform log), the bad file stays beside the fresh one, and this run's events are recorded.
TEST(DriverSavedState, ABrokenAnalyticsFileIsKeptAsideWithOneLineInTheGamesLog) {
  const testsupport::TempFolder dir;
  {
    std::FILE* f = std::fopen((dir / "analytics.db").c_str(), "w");
    std::fputs("this is not a database, it is a shopping list", f);
    std::fclose(f);
  }
  {
    DriverProcess taxi({"--data-dir", dir.path().string()});
    taxi.ok("frames 2");
    int lines = 0;
    const json log = taxi.ok("platform")["log"];
    for (const auto& line : log)
      lines += line.get<std::string>().find("[analytics]") != std::string::npos;
    EXPECT_EQ(lines, 1) << log.dump();
    taxi.ok("call AnalyticsManager generalAnalytics PlayBtn");
    EXPECT_EQ(taxi.ok("events")["events"], json::array({"PlayBtn"}));
  }
  int keptAside = 0;
  for (const auto& e : scenario::fs::directory_iterator(dir.path()))
    keptAside += e.path().filename().string().rfind("analytics.db.bad-", 0) == 0;
  EXPECT_EQ(keptAside, 1);
}

// A save that cannot be opened (a file where its folder should be): the run plays on, and the
// player is told once, with the reason.
TEST(DriverSavedState, ASaveThatCannotBeOpenedGivesOneNoticeAndTheRunPlaysOn) {
  const testsupport::TempFolder dir;
  {
    std::FILE* f = std::fopen((dir / "taken").c_str(), "w");
    std::fputs("a file where the data folder should be", f);
    std::fclose(f);
  }
  DriverProcess taxi({"--data-dir", (dir / "taken").string()});
  taxi.ok("frames 2");
  json platform = taxi.ok("platform");
  EXPECT_EQ(platform["notice"], "Progress cannot be saved: the save cannot be opened");
  EXPECT_EQ(platform["noticeShowing"], true);
  taxi.ok("wait 7");
  platform = taxi.ok("platform");
  EXPECT_EQ(platform["noticeShowing"], false);
  EXPECT_EQ(platform["notice"], "Progress cannot be saved: the save cannot be opened");
  EXPECT_EQ(taxi.ok("scene")["scene"], "MainMenu") << "the run goes on";
}

// A FIFO under the save's name or a companion's, or the analytics', is a file that cannot be
// opened: the start neither waits on it nor stops; it stays where it is, one line names it, and
// the run plays on unsaved.
TEST(DriverSavedState, AFifoUnderADatabaseNameNeitherHangsNorStopsTheStart) {
  for (const char* name : {"save.db", "save.db-wal", "save.db-journal", "analytics.db",
                           "analytics.db-wal", "analytics.db-journal"}) {
    SCOPED_TRACE(name);
    const testsupport::TempFolder dir;
    const std::vector<std::string> args{"--headless", "--frames", "10", "--data-dir",
                                        dir.path().string()};
    // The save and the analytics exist, so that a companion sits beside a real database.
    ASSERT_EQ(scenario::runTaxi(args).status, 0);
    std::error_code ec;
    fs::remove(dir / name, ec);
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);

    const auto r = scenario::runTaxi(args, "", 30);
    EXPECT_FALSE(r.hung) << "the start waited on the FIFO";
    EXPECT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(linesNaming(r.stderrText, (dir / name).string() + " is a FIFO"), 1) << r.stderrText;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / name))) << "the FIFO was not left alone";
  }
}

// A link in place of the save (or the analytics) is not the save: nothing is read or written
// through it, and the run plays unsaved.
TEST(DriverSavedState, ALinkInPlaceOfADatabaseIsNotFollowed) {
  const testsupport::TempFolder dir, elsewhere;
  {
    DriverProcess taxi({"--data-dir", elsewhere.path().string()});
    taxi.ok("set-int coins 250");
  }
  const std::string before = contentOf(elsewhere / "save.db");
  ASSERT_FALSE(before.empty());
  fs::create_symlink(elsewhere / "save.db", dir / "save.db");
  fs::create_symlink(elsewhere / "nothing.db", dir / "analytics.db");
  {
    DriverProcess taxi({"--data-dir", dir.path().string()});
    EXPECT_EQ(taxi.ok("get coins")["int"], 0) << "the save was read through the link";
    EXPECT_FALSE(taxi.send("set-int coins 7").value("ok", true));
    const json log = taxi.ok("platform")["log"];
    int lines = 0;
    for (const auto& line : log)
      lines += line.get<std::string>().find("save.db is a symbolic link") != std::string::npos;
    EXPECT_EQ(lines, 1) << log.dump();
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "save.db")));
  EXPECT_EQ(contentOf(elsewhere / "save.db"), before);
  EXPECT_FALSE(fs::exists(elsewhere / "save.db-wal"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "nothing.db")))
      << "the analytics were written through the link";
}

}  // namespace
