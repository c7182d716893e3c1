// The driving yard through the automation driver: the car answers, drives, turns and teleports.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(Driving, WithoutACarTheCarCommandsSaySo) {
  DriverProcess taxi;
  const json a = taxi.send("car");
  EXPECT_FALSE(a["ok"]);
  EXPECT_NE(a["error"].get<std::string>().find("no car"), std::string::npos) << a;
  EXPECT_FALSE(taxi.send("drive 1 0 0")["ok"]);
}

}  // namespace
