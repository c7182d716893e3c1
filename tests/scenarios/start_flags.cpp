// The start's own flags: --msaa and --exit-after-first-frame (what the start benchmark runs).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;

TEST(StartFlags, MsaaTakesNoneTwoOrFourSamplesAndRefusesTheRest) {
  for (const char* bad : {"3", "8", "-1", "1", "four", "", "4x"}) {
    const auto r = scenario::runTaxi({"--headless", "--frames", "1", "--msaa", bad});
    EXPECT_EQ(r.status, 2) << "'" << bad << "'";
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("--msaa"), std::string::npos) << r.stderrText;
  }
  for (const char* good : {"0", "2", "4"}) {
    const auto r = scenario::runTaxi({"--headless", "--frames", "1", "--msaa", good});
    EXPECT_EQ(r.status, 0) << good << ": " << r.stderrText;
  }
}

// Without --frames a run goes on until the game quits; this flag ends it after one whole frame.
TEST(StartFlags, ExitAfterFirstFrameRunsOneFrameAndEndsWithStatusZero) {
  const testsupport::TempFolder data;
  const auto r = scenario::runTaxi({"--headless", "--exit-after-first-frame", "--scene", "GamePlay",
                                    "--data-dir", data.path().string()});
  EXPECT_EQ(r.status, 0) << r.stderrText;
  // The level's first frame ran: it wrote the level and car it started with.
  DriverProcess after({"--data-dir", data.path().string()});
  EXPECT_EQ(after.ok("get level")["int"], 1);
  EXPECT_EQ(after.ok("get player")["int"], 1);
  EXPECT_EQ(after.finish(), 0);
}

}  // namespace
