#include "sdk/analytics/Analytics.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/Utc.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using sdk::Analytics;
using testsupport::utc;

namespace {

struct Row {
  std::string name;
  std::string time;
  int64_t runId;
};

// Reads the events back through a connection of our own, so the test sees what is committed on
// disk rather than anything the stand-in might hold in memory.
std::vector<Row> storedEvents(const fs::path& dir) {
  sqlite3* db = nullptr;
  const std::string file = (dir / "analytics.db").string();
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + error);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, time, run_id FROM events ORDER BY id", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    std::string error = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot read events: " + error);
  }
  std::vector<Row> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                    sqlite3_column_int64(stmt, 2)});
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  ~AnalyticsTest() override { Analytics::shutdown(); }

  // A virtual clock the test moves by hand.
  Analytics::Clock clock() {
    return [this] { return now_; };
  }

  testsupport::TempFolder root_;
  fs::path dir_ = root_ / "data";  // not there yet: initialize creates it
  system_clock::time_point now_ = utc(2026, 1, 31, 23, 59, 58, 250);
};

TEST_F(AnalyticsTest, LogEventWithoutASessionThrowsAndStoresNothing) {
  // Under ctest each case is a process of its own, so this is the very first call.
  EXPECT_FALSE(Analytics::initialized());
  EXPECT_THROW(Analytics::logEvent("early"), std::runtime_error);

  Analytics::initialize(dir_, clock());
  EXPECT_TRUE(Analytics::initialized());
  Analytics::logEvent("kept");
  Analytics::shutdown();
  EXPECT_FALSE(Analytics::initialized());
  EXPECT_THROW(Analytics::logEvent("late"), std::runtime_error);

  EXPECT_EQ(Analytics::eventsThisRun(), std::vector<std::string>{"kept"});
  const auto rows = storedEvents(dir_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "kept");
}

TEST_F(AnalyticsTest, EventsAreStoredInOrderWithTheirTimeAndRun) {
  Analytics::initialize(dir_, clock());
  Analytics::logEvent("menu_open");
  now_ += milliseconds(1750);  // crosses midnight and the month
  Analytics::logEvent("ride_start");
  now_ += microseconds(999);  // below a millisecond: the stored time does not move
  Analytics::logEvent("ride_end");

  // Committed while the session is still open: another connection sees every row.
  const auto rows = storedEvents(dir_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "menu_open");
  EXPECT_EQ(rows[0].time, "2026-01-31T23:59:58.250Z");
  EXPECT_EQ(rows[1].name, "ride_start");
  EXPECT_EQ(rows[1].time, "2026-02-01T00:00:00.000Z");
  EXPECT_EQ(rows[2].name, "ride_end");
  EXPECT_EQ(rows[2].time, "2026-02-01T00:00:00.000Z");
  EXPECT_EQ(rows[0].runId, rows[1].runId);
  EXPECT_EQ(rows[0].runId, rows[2].runId);
  EXPECT_EQ(Analytics::eventsThisRun(),
            (std::vector<std::string>{"menu_open", "ride_start", "ride_end"}));
}

TEST_F(AnalyticsTest, TimesAreWrittenAsUtcWithMilliseconds) {
  const struct {
    system_clock::time_point at;
    const char* text;
  } cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {utc(2024, 2, 29, 7, 5, 9, 42), "2024-02-29T07:05:09.042Z"},
      {utc(2026, 12, 31, 23, 59, 59, 999) + microseconds(999), "2026-12-31T23:59:59.999Z"},
      // Before the epoch the milliseconds round down, never towards zero.
      {system_clock::time_point{} - microseconds(1), "1969-12-31T23:59:59.999Z"},
  };
  Analytics::initialize(dir_, clock());
  for (const auto& c : cases) {
    now_ = c.at;
    Analytics::logEvent(c.text);
  }
  const auto rows = storedEvents(dir_);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (const auto& row : rows) EXPECT_EQ(row.time, row.name);
}

TEST_F(AnalyticsTest, EachInitializeStartsANewRunAndKeepsTheOldRows) {
  Analytics::initialize(dir_, clock());
  Analytics::logEvent("first_a");
  Analytics::logEvent("first_b");

  Analytics::initialize(dir_, clock());  // again, without a shutdown in between
  Analytics::logEvent("second");
  EXPECT_EQ(Analytics::eventsThisRun(), std::vector<std::string>{"second"});

  Analytics::shutdown();  // as when the game quits and starts again
  Analytics::initialize(dir_, clock());
  EXPECT_TRUE(Analytics::eventsThisRun().empty());
  Analytics::logEvent("third");

  const auto rows = storedEvents(dir_);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].name, "first_a");
  EXPECT_EQ(rows[1].name, "first_b");
  EXPECT_EQ(rows[2].name, "second");
  EXPECT_EQ(rows[3].name, "third");
  EXPECT_EQ(rows[0].runId, rows[1].runId);
  EXPECT_NE(rows[1].runId, rows[2].runId);
  EXPECT_NE(rows[2].runId, rows[3].runId);
  EXPECT_NE(rows[1].runId, rows[3].runId);
}

TEST_F(AnalyticsTest, AnUnusableDataDirMakesInitializeThrow) {
  // Each case spoils a folder of its own and returns the data dir to hand to initialize.
  const struct {
    const char* what;
    fs::path (*prepare)(const fs::path& base);
  } cases[] = {
      {"the data dir is a file",
       [](const fs::path& base) {
         std::ofstream(base) << "not a folder";
         return base;
       }},
      {"the data dir lies below a file",
       [](const fs::path& base) {
         std::ofstream(base) << "not a folder";
         return base / "data";
       }},
      {"the database is a folder",
       [](const fs::path& base) {
         fs::create_directories(base / "analytics.db");
         return base;
       }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A working session first: a failed initialize must not leave it (or a half one) running.
    Analytics::initialize(root_ / "good", clock());
    const fs::path dir = c.prepare(root_ / ("bad" + std::to_string(index++)));
    EXPECT_THROW(Analytics::initialize(dir, clock()), std::runtime_error);
    EXPECT_FALSE(Analytics::initialized());
    EXPECT_THROW(Analytics::logEvent("lost"), std::runtime_error);
  }
}

// A broken file is kept for whoever wants to look at it, and the events of this run and the
// next go to a fresh one instead of being lost.
TEST_F(AnalyticsTest, ABrokenFileIsKeptAsideAndAFreshOneTakesTheEvents) {
  fs::create_directories(dir_);
  std::string garbage;
  for (int i = 0; i < 256; ++i) garbage += "this is not a database file ";
  const std::map<std::string, std::string> bad{
      {"", garbage}, {"-wal", "an old log"}, {"-shm", "an old index"}};
  for (const auto& [suffix, bytes] : bad) std::ofstream(dir_ / ("analytics.db" + suffix)) << bytes;

  std::vector<std::string> lines;
  const auto log = [&](const std::string& line) { lines.push_back(line); };
  Analytics::initialize(dir_, clock(), log);
  Analytics::logEvent("menu_open");

  std::vector<fs::path> aside;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename();
    if (name.rfind("analytics.db.bad-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u) << "kept under a dated name";
  for (const auto& [suffix, bytes] : bad) {
    std::ifstream in(aside[0].string() + suffix);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes)
        << "analytics.db" << suffix;
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[analytics]", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];

  // The next run finds a good file and says nothing.
  Analytics::shutdown();
  Analytics::initialize(dir_, clock(), log);
  Analytics::logEvent("ride_start");
  EXPECT_EQ(lines.size(), 1u);
  const auto rows = storedEvents(dir_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "menu_open");
  EXPECT_EQ(rows[1].name, "ride_start");
}

// The events are the player's: the folders made for them and their files are for the user only,
// whatever umask the game was started with.
TEST_F(AnalyticsTest, FilesAndTheFoldersMadeForThemAreForTheUserOnly) {
  const auto modeOf = [](const fs::path& p) {  // in octal, as chmod takes it
    char text[8];
    std::snprintf(text, sizeof text, "%04o",
                  static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask));
    return std::string(text);
  };
  const fs::path existing = root_ / "existing";
  fs::create_directories(existing);
  fs::permissions(existing, static_cast<fs::perms>(0755));
  const fs::path dir = existing / "made" / "data";
  const mode_t oldMask = umask(0);
  Analytics::initialize(dir, clock());
  Analytics::logEvent("menu_open");
  umask(oldMask);

  EXPECT_EQ(modeOf(existing), "0755") << "a folder that was there is left as it is";
  EXPECT_EQ(modeOf(existing / "made"), "0700");
  EXPECT_EQ(modeOf(dir), "0700");
  for (const char* name : {"analytics.db", "analytics.db-wal", "analytics.db-shm"}) {
    ASSERT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(modeOf(dir / name), "0600") << name;
  }
}

TEST_F(AnalyticsTest, EventsFromSeveralThreadsAreAllStored) {
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  Analytics::initialize(dir_, {});  // the system clock, which any thread may read
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int n = 0; n < kEach; ++n)
        Analytics::logEvent("t" + std::to_string(t) + ":" + std::to_string(n));
    });
  }
  for (auto& th : threads) th.join();

  // Every event once, and each thread's own events in the order it logged them.
  auto checkOrder = [&](const std::vector<std::string>& names) {
    ASSERT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
    std::map<int, int> next;
    for (const auto& name : names) {
      const auto colon = name.find(':');
      const int t = std::stoi(name.substr(1, colon - 1));
      EXPECT_EQ(std::stoi(name.substr(colon + 1)), next[t]++) << name;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
  };
  checkOrder(Analytics::eventsThisRun());
  std::vector<std::string> stored;
  for (const auto& row : storedEvents(dir_)) stored.push_back(row.name);
  checkOrder(stored);
}

}  // namespace
