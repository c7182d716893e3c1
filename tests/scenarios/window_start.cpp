// The start straight into a level in the window, as a first start after an install has it: its
// first frame is the loading cover, the level is read and built behind it, and the level's clock
// waits until the level is on screen. Needs a display: ctest runs it under xvfb-run
// (tests/CMakeLists.txt); without one it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/Png.h"
#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;

// The window's picture now, as the game shows it.
engine::Pixels shown(DriverProcess& taxi, const std::string& name) {
  const auto file = taxi.dataDir() / (name + ".png");
  taxi.ok("screenshot " + file.string());
  auto p = engine::readPng(file);
  if (!p) throw std::runtime_error("no screenshot " + file.string());
  return *p;
}

// Pixels of the splash's dark text and checker squares.
int darkPixels(const engine::Pixels& p) {
  int n = 0;
  for (int y = 0; y < p.height; y += 2)
    for (int x = 0; x < p.width; x += 2)
      if (const uint8_t* c = p.at(x, y); c[0] < 60 && c[1] < 60 && c[2] < 60) ++n;
  return n;
}

// A first start (no programs kept yet) shows the splash's background first, the whole window
// in its yellow and nothing drawn on it; the splash itself, its title and checker, follows three
// frames later, once its program and the textures it draws with are built behind the first.
TEST(WindowStart, TheFirstFrameIsTheSplashBackgroundAndTheSplashFollows) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  DriverProcess taxi({"--frame-time", "0.0166667"}, DriverProcess::Mode::window);
  EXPECT_EQ(taxi.ok("frames 1")["scene"], "Startup");
  const engine::Pixels first = shown(taxi, "first");
  const uint8_t* corner = first.at(0, 0);
  EXPECT_EQ(corner[0], 0xf5);
  EXPECT_EQ(corner[1], 0xc5);
  EXPECT_EQ(corner[2], 0x18);
  for (int y = 0; y < first.height; y += 3)
    for (int x = 0; x < first.width; x += 3)
      ASSERT_TRUE(std::equal(corner, corner + 4, first.at(x, y))) << "at " << x << "," << y;
  taxi.ok("frames 3");
  const engine::Pixels splash = shown(taxi, "splash");
  EXPECT_TRUE(std::equal(corner, corner + 4, splash.at(0, 0))) << "the same background";
  EXPECT_GT(darkPixels(splash), 2000) << "the title and the checker";
  EXPECT_EQ(taxi.finish(), 0);
}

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
