// The saved state through the real executable: the driver's reads leave the game's log alone, so
// checks of the exact lines other parts of the game write there stay exact.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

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

}  // namespace
