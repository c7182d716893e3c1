// The driving yard through the automation driver: the car answers, drives, turns and teleports;
// and level 1's right turn at (96, 96) cut close, past the lamp post on the kerb's corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

double at(const json& car, int axis) { return car["position"][axis].get<double>(); }

TEST(Driving, TheDriverDrivesTheCarOfTheYard) {
  DriverProcess taxi({"--scene", "Playground"});
  taxi.ok("frames 30");
  json car = taxi.ok("car");
  EXPECT_EQ(car["path"], "car0");
  EXPECT_FALSE(car["kinematic"]);
  EXPECT_LT(car["speed"].get<double>(), 1.0) << "settled on its wheels";

  // Away from the obstacles: the yard's centre line along +X is clear for a while.
  taxi.ok("teleport 0 1 0 90");
  taxi.ok("frames 30");
  taxi.ok("drive 1 0 0");
  taxi.ok("wait 2");
  car = taxi.ok("car");
  EXPECT_GT(at(car, 0), 6.0) << car;
  EXPECT_NEAR(at(car, 2), 0.0, 1.0) << "straight ahead";
  EXPECT_GT(car["speed"].get<double>(), 15.0);

  taxi.ok("drive 0.6 1 0");  // full right: +X side of the car, which faces +X, is -Z
  taxi.ok("wait 1.5");
  const json turned = taxi.ok("car");
  EXPECT_LT(at(turned, 2), at(car, 2) - 1.0) << turned;

  taxi.ok("drive 0 0 1");
  taxi.ok("wait 3");
  EXPECT_LT(taxi.ok("car")["speed"].get<double>(), 2.0) << "the brakes stop it";

  EXPECT_FALSE(taxi.send("drive 2 0 0")["ok"]);
  EXPECT_FALSE(taxi.send("teleport 1 2")["ok"]);
  EXPECT_FALSE(taxi.send("autopilot maybe")["ok"]);
  EXPECT_FALSE(taxi.send("screenshot /tmp/never.png")["ok"]) << "headless has no picture";
}

// Eastbound at 22 km/h in the lane at z = 93, turning right early at x = 84: the car's inner side
// scrapes the lamp post at (89.4, 89.4) and goes on south. Every frame is looked at, so no hit
// can hide between two looks.
TEST(Driving, CuttingLevelOnesRightTurnScrapesTheLampPostOnce) {
  DriverProcess taxi({"--scene", "GamePlay"});
  taxi.ok("wait 5.2");
  ASSERT_EQ(taxi.ok("field Levelloading currentlevel")["value"], 0) << "level 1";
  // The post is what is tried here, and the cut crosses the kerb corner where level 1's walkers
  // go round: nobody walks there for this drive.
  taxi.ok("call Crowd park");
  taxi.ok("teleport 60 0.6 93 90");
  taxi.ok("frames 20");
  bool turning = false;
  int hits = 0, mostAtOnce = 0;
  json car;
  for (int i = 0; i < 600; ++i) {
    car = taxi.ok("car");
    const double speed = car["speed"].get<double>();
    turning = turning || at(car, 0) >= 84.0;
    if (turning && at(car, 2) < 80.0) break;  // round the corner, heading south
    taxi.ok(std::string("drive ") + (speed < 21.5 ? "0.6" : "0") + (turning ? " 0.6 " : " 0 ") +
            (speed > 23.0 ? "0.3" : "0"));
    taxi.ok("frames 1");
    const int now = taxi.ok("field PlayerCollision failIndex")["value"].get<int>();
    mostAtOnce = std::max(mostAtOnce, now - hits);
    hits = now;
  }
  EXPECT_LT(at(car, 2), 80.0) << "it made the turn " << car;
  EXPECT_EQ(hits, 1) << "the scrape is one hit";
  EXPECT_EQ(mostAtOnce, 1);
  // Felt once: one short pulse for the one hit.
  const json pulses = taxi.ok("platform")["vibrations"];
  ASSERT_EQ(pulses.size(), 1u) << pulses;
  EXPECT_EQ(pulses[0]["ms"], 90) << pulses;
  EXPECT_EQ(taxi.ok("field GameManager healthTxt")["value"]["text"], "4");
  EXPECT_FALSE(taxi.ok("field GameManager failPanel")["value"]["active"].get<bool>());
  EXPECT_EQ(taxi.finish(), 0);
}

TEST(Driving, WithoutACarTheCarCommandsSaySo) {
  DriverProcess taxi;
  const json a = taxi.send("car");
  EXPECT_FALSE(a["ok"]);
  EXPECT_NE(a["error"].get<std::string>().find("no car"), std::string::npos) << a;
  EXPECT_FALSE(taxi.send("drive 1 0 0")["ok"]);
}

}  // namespace
