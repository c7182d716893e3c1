// The autopilot (`taxi --autopilot`): the game played from launch through the menus and every
// level by the player's own controls, and the level designer's check that it makes possible.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/DriverProcess.h"
#include "tests/support/TempFolder.h"

namespace {

using scenario::Finished;
using scenario::json;
using scenario::runTaxi;
namespace fs = std::filesystem;

// Far beyond a run's time, even under the sanitizers; only a hang reaches it.
constexpr int kGuardSeconds = 1800;

struct LevelResult {
  bool started = false, completed = false;
  int countdown = 0, stars = 0, secondsLeft = 0, hits = 0, putBack = 0;
  std::string failed;  // the fail panel's reason
};

struct AutopilotRun {
  Finished process;
  int toPlay = 0, total = 0;       // from the first line
  std::vector<LevelResult> plays;  // in the order played
};

AutopilotRun autopilot(std::vector<std::string> extra, const fs::path& dataDir) {
  std::vector<std::string> args{"--headless", "--autopilot", "--data-dir", dataDir.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  AutopilotRun run;
  run.process = runTaxi(args, "", kGuardSeconds);
  std::istringstream lines(run.process.stdoutText);
  for (std::string line; std::getline(lines, line);) {
    int a = 0, b = 0, c = 0, level = 0;
    const char* text = line.c_str();
    if (std::sscanf(text, "autopilot: %d levels of %d", &a, &b) == 2) {
      run.toPlay = a;
      run.total = b;
    } else if (std::sscanf(text, "level %d started: countdown %d s", &level, &a) == 2) {
      run.plays.push_back({});
      run.plays.back().started = true;
      run.plays.back().countdown = a;
    } else if (run.plays.empty()) {
      continue;
    } else if (std::sscanf(text, "level %d completed: %d stars, %d s left, %d hits", &level, &a, &b,
                           &c) == 4) {
      auto& p = run.plays.back();
      p.completed = true;
      p.stars = a;
      p.secondsLeft = b;
      p.hits = c;
    } else if (const auto at = line.find(" failed: "); at != std::string::npos) {
      run.plays.back().failed = line.substr(at + 9);
    } else if (line.find(": car put back on the road") != std::string::npos) {
      ++run.plays.back().putBack;
    }
  }
  return run;
}

int levelFiles() {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TAXI_SOURCE_DIR) / "scenes/levels")) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    char tail[8] = {};
    n +=
        std::sscanf(name.c_str(), "level%d.%7s", &number, tail) == 2 && std::string(tail) == "json";
  }
  return n;
}

// The level designer's check. Every level of the game, played from launch: each completed within
// its countdown, with no pedestrian hit (that fails the level), the car never put back on the
// road, at most one hit on an obstacle, and more than 30 s left (more than 50 s in the first five
// levels), so that a quick driver earns every star on time alone and a slower one keeps fewer.
// Then one more level: after the last level's Next the autopilot goes Home and starts the first
// level again, as the long sessions do.
TEST(AutopilotLevels, EveryLevelIsCompletedInTimeWithSecondsToSpare) {
  const testsupport::TempFolder probeDir, dataDir;
  const AutopilotRun probe = autopilot({"--levels", "1"}, probeDir.path());
  ASSERT_EQ(probe.process.status, 0) << probe.process.stdoutText << probe.process.stderrText;
  const int total = probe.total;
  ASSERT_GE(total, 3);
  EXPECT_EQ(total, levelFiles()) << "the level selection lists every level file";

  const AutopilotRun run = autopilot({"--levels", std::to_string(total + 1)}, dataDir.path());
  EXPECT_FALSE(run.process.hung);
  std::string table = "level  countdown  left  stars  hits\n";
  for (int level = 1; level <= total; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_GE(static_cast<int>(run.plays.size()), level)
        << "stopped before this level:\n"
        << run.process.stdoutText << run.process.stderrText;
    const LevelResult& r = run.plays[static_cast<std::size_t>(level - 1)];
    char row[96];
    std::snprintf(row, sizeof row, "%5d  %9d  %4d  %5d  %4d%s\n", level, r.countdown, r.secondsLeft,
                  r.stars, r.hits, r.completed ? "" : "  not completed");
    table += row;
    EXPECT_TRUE(r.completed) << "failed: " << r.failed;
    EXPECT_EQ(r.putBack, 0) << "the car had to be put back on the road";
    EXPECT_LE(r.hits, 1);
    const int wanted = level <= 5 ? 50 : 30;
    EXPECT_GT(r.secondsLeft, wanted)
        << "countdown " << r.countdown << " s leaves " << r.secondsLeft << " s to the autopilot";
  }
  std::printf("%s", table.c_str());
  ASSERT_EQ(static_cast<int>(run.plays.size()), total + 1) << run.process.stderrText;
  EXPECT_TRUE(run.plays.back().completed) << "level 1 again, from the menu after the last level";
  EXPECT_EQ(run.process.status, 0) << run.process.stderrText;
}

// A level the autopilot cannot finish ends the run at once with status 1 and the reason: here
// level 1 with a countdown no drive can beat, in a copy of the game's content.
TEST(AutopilotFlags, AFailedLevelEndsTheRunWithItsReason) {
  const testsupport::TempFolder content, dataDir;
  const fs::path source(TAXI_SOURCE_DIR);
  fs::copy(source / "scenes", content / "scenes", fs::copy_options::recursive);
  fs::create_directory_symlink(source / "assets", content / "assets");
  const fs::path level = content / "scenes/levels/level1.json";
  json doc = json::parse(std::ifstream(level));
  bool set = false;
  for (json& child : doc["objects"][0]["children"])
    if (child.value("name", "") == "Countdown") {
      child["components"][0]["fields"]["timeLeft"] = 8;
      set = true;
    }
  ASSERT_TRUE(set);
  std::ofstream(level) << doc.dump(1);

  const AutopilotRun run = autopilot({"--content", content.path().string()}, dataDir.path());
  EXPECT_EQ(run.process.status, 1);
  ASSERT_EQ(run.plays.size(), 1u) << run.process.stdoutText;
  EXPECT_EQ(run.plays[0].countdown, 8);
  EXPECT_EQ(run.plays[0].failed, "TIME IS UP");
  EXPECT_NE(run.process.stderrText.find("level 1 failed: TIME IS UP"), std::string::npos);
}

TEST(AutopilotFlags, ARefusedCarOrCountExitsWithTwoAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const std::vector<Case> cases{
      {{"--car", "1"}, "car 1 is locked"},  // a fresh save owns car 0 only
      {{"--car", "6"}, "the garage has no car 6"}, {{"--levels", "0"}, "--levels must be"},
      {{"--car", "-1"}, "--car must be"},          {{"--scene", "GamePlay"}, "plays from launch"},
      {{"--frames", "100"}, "plays from launch"},
  };
  for (const Case& c : cases) {
    const testsupport::TempFolder dataDir;
    const AutopilotRun run = autopilot(c.args, dataDir.path());
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(run.process.status, 2);
    EXPECT_NE(run.process.stderrText.find(c.reason), std::string::npos) << run.process.stderrText;
    EXPECT_TRUE(run.plays.empty());
  }
  // The autopilot's own flags mean nothing without it.
  const Finished alone = runTaxi({"--headless", "--levels", "2"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.stderrText.find("go with --autopilot"), std::string::npos);
}

// A car the save owns is driven: bought with coins, car 1 plays the first level.
TEST(AutopilotFlags, AnOwnedCarIsSelectedInTheGarageAndDriven) {
  const testsupport::TempFolder dataDir;
  {
    scenario::DriverProcess setup({"--data-dir", dataDir.path().string()});
    setup.ok("set-int car1 1");
    EXPECT_EQ(setup.finish(), 0);
  }
  const AutopilotRun run = autopilot({"--car", "1", "--levels", "1"}, dataDir.path());
  EXPECT_EQ(run.process.status, 0) << run.process.stderrText;
  ASSERT_EQ(run.plays.size(), 1u);
  EXPECT_TRUE(run.plays[0].completed);
  const json player = [&] {
    scenario::DriverProcess after({"--data-dir", dataDir.path().string()});
    return after.ok("get player");
  }();
  EXPECT_EQ(player["int"], 1) << "the garage's select button chose car 1";
}

}  // namespace
