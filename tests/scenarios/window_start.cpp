// The start straight into a level in the window, as a first start after an install has it: its
// first frame is the loading cover, the level is read and built behind it, and the level's clock
// waits until the level is on screen. Needs a display: ctest runs it under xvfb-run
// (tests/CMakeLists.txt); without one it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;

TEST(WindowStart, ALevelStartedStraightAwayWaitsUnderTheCoverAndThenPlays) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  DriverProcess taxi({"--scene", "GamePlay", "--frame-time", "0.0166667"},
                     DriverProcess::Mode::window);
  // The first frame is the cover, whatever the level's state: no game time has passed.
  EXPECT_EQ(taxi.ok("frames 1")["time"], 0.0);
  // Then the level comes, built behind the cover, and plays.
  int frames = 1;
  while (taxi.ok("scene")["scene"] != "GamePlay" && frames < 600) {
    taxi.ok("frames 1");
    ++frames;
  }
  ASSERT_EQ(taxi.ok("scene")["scene"], "GamePlay") << "after " << frames << " frames";
  const double time = taxi.ok("frames 240")["time"];
  frames += 240;
  EXPECT_GT(time, 0.0);
  // The cover's frames gave the game no time: less than the frames run, at the fixed step.
  EXPECT_LT(time, frames / 60.0 - 0.5 / 60.0);
  EXPECT_EQ(taxi.finish(), 0);
}

}  // namespace
