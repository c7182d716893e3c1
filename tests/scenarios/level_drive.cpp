// Level 1 driven the way a player drives it: nothing but the driver's drive inputs (gas, steering,
// brake), read back from the car's position and heading a few times a second, from the start
// marker through the pick-up and the drop-off to the complete panel. No teleport anywhere.
//
// The last right turn, onto the drop-off's street at the crossing (96, 96), is cut across the kerb
// corner where a lamp post stands: at 22 km/h the taxi grazes the post and drives on, at 60 km/h
// it heads nose on into it and stays there with the gas held. A graze must cost one hit, not one
// a frame while the two scrape; a car stuck on the post must be put back on the road, from where
// the player drives round the corner (and may well graze the post again: a second hit). Either
// way the level completes in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

struct Waypoint {
  double x, z;
  double kmh;        // the speed to hold on the way to it
  bool cut = false;  // part of the corner cut: a player who was put back does not try it again
};

struct Outcome {
  bool complete = false, failed = false;
  int hits = 0, recoveries = 0;
  double timeLeft = 0;
  std::string where;  // the car's last position, for a failure's message
};

// Lane centres of level 1: northbound x = 3 on the city's west road, eastbound z = 93, southbound
// x = 93 down to the drop-off at (93, 72). The pick-up is at (3, 72).
std::vector<Waypoint> levelOneRoute(double cutKmh, double cutX, double cutZ) {
  return {
      {3, 60, 40},
      {3, 72, 15},  // into the pick-up, which stops the taxi
      {3, 88, 25},
      {4.5, 92.5, 15},
      {12, 93, 25},
      {40, 93, 45},
      {70, 93, cutKmh},
      {cutX, cutZ, cutKmh, true},  // across the kerb corner, by the post at (88.5, 90.1)
      {93, 80, 25},
      {93, 72, 15},  // into the drop-off
  };
}

double wrapDegrees(double d) { return std::fmod(d + 540.0, 360.0) - 180.0; }

Outcome driveRoute(DriverProcess& taxi, const std::vector<Waypoint>& route) {
  Outcome out;
  std::size_t next = 0;
  double lastX = 0, lastZ = 0;
  bool seen = false;
  // 3 frames a poll: 6,000 polls are five minutes of game, far past the countdown.
  for (int poll = 0; poll < 6000; ++poll) {
    if (taxi.ok("field GameManager isComplete")["value"].get<bool>()) {
      out.complete = true;
      break;
    }
    if (taxi.ok("field GameManager failPanel")["value"]["active"].get<bool>()) {
      out.failed = true;
      break;
    }
    const json car = taxi.ok("car");
    if (car["kinematic"].get<bool>()) {  // a point holds the taxi: let go and wait
      taxi.ok("drive 0 0 0");
      taxi.ok("frames 10");
      continue;
    }
    const double x = car["position"][0], z = car["position"][2];
    const double yaw = car["yaw"], kmh = car["speed"];
    out.where = std::to_string(x) + ", " + std::to_string(z);
    // Further than three frames of driving explain: the car was put back on the road.
    if (seen && std::hypot(x - lastX, z - lastZ) > 4.0) {
      ++out.recoveries;
      while (next < route.size() && route[next].cut) ++next;
    }
    seen = true;
    lastX = x;
    lastZ = z;
    while (next + 1 < route.size() && std::hypot(route[next].x - x, route[next].z - z) < 3.5)
      ++next;
    const Waypoint& w = route[next];
    const double want = std::atan2(w.x - x, w.z - z) * 180.0 / M_PI;
    const double steer = std::clamp(wrapDegrees(want - yaw) / 25.0, -1.0, 1.0);
    const double gas = kmh < w.kmh ? std::clamp((w.kmh - kmh) * 0.15 + 0.2, 0.0, 1.0) : 0.0;
    const double brake = kmh > w.kmh + 4 ? 1.0 : 0.0;
    taxi.ok("drive " + std::to_string(gas) + " " + std::to_string(steer) + " " +
            std::to_string(brake));
    taxi.ok("frames 3");
  }
  taxi.ok("drive 0 0 0");
  out.hits = taxi.ok("field PlayerCollision failIndex")["value"];
  out.timeLeft = taxi.ok("field timer timeLeft")["value"];
  return out;
}

struct CornerCut {
  const char* name;
  double kmh;
  double x, z;  // where the cut heads for, past the corner
};
void PrintTo(const CornerCut& c, std::ostream* os) { *os << c.name; }

class LevelOneCornerCut : public ::testing::TestWithParam<CornerCut> {};

TEST_P(LevelOneCornerCut, CompletesTheLevelByTheDriveInputsAlone) {
  DriverProcess taxi({"--scene", "GamePlay"});
  taxi.ok("set-int level 1");
  taxi.ok("set-int player 1");
  taxi.ok("call GameManager restart");  // the level scene again, now with the saved level
  taxi.ok("wait 5.2");
  // The post is what is tried here. This driver follows its waypoints and looks out for nobody:
  // it swings over the zebra on the turn at (0, 96) and cuts the kerb corner where the crowd goes
  // round, so the walkers are parked for this drive (a player brakes for them; the autopilot's
  // own test is where that is held).
  taxi.ok("call Crowd park");
  const Outcome got = driveRoute(taxi, levelOneRoute(GetParam().kmh, GetParam().x, GetParam().z));
  EXPECT_TRUE(got.complete) << "failed: " << got.failed << ", hits " << got.hits << ", "
                            << got.timeLeft << " s left, car at " << got.where;
  EXPECT_GE(got.hits, 1) << "the cut reaches the post";
  EXPECT_LT(got.hits, 5);
  if (GetParam().kmh < 30) {
    EXPECT_EQ(got.hits, 1) << "one graze, one hit";
    EXPECT_EQ(got.recoveries, 0) << "a graze leaves the car on its way";
  } else {
    // Nose on against the post with the gas held: the car is put back on the road behind it.
    EXPECT_EQ(got.recoveries, 1);
  }
  EXPECT_GT(got.timeLeft, 0);
  EXPECT_EQ(taxi.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LevelOneCornerCut,
                         ::testing::Values(CornerCut{"Graze22", 22, 93, 87.5},
                                           CornerCut{"Wedge60", 60, 92, 88}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
