// The cities' edges and a stuck taxi, through the real executable: the garage's fastest car
// driven flat out into each of the four sides of each city stays inside it and on the ground (and
// the driving yard's car inside the yard); and
// a taxi that takes level 1's right turn at (96, 96) too fast, into the lamp post on the kerb
// corner, with the gas held, comes free and drives on to the drop-off lane, on `drive` alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

json readJson(const std::string& path) {
  std::ifstream f(std::string(TAXI_SOURCE_DIR) + "/" + path);
  if (!f) throw std::runtime_error("cannot read " + path);
  return json::parse(f);
}

struct Garage {
  int fastest = 0;  // the car with the highest top speed, by its index in the garage
  double topSpeed = 0;
};

Garage fastestCar() {
  Garage g;
  for (int i = 0; i < 6; ++i) {
    const json car = readJson("scenes/cars/car" + std::to_string(i) + ".json")["objects"][0];
    for (const json& c : car["components"])
      if (c["type"] == "CarController" && c["fields"]["topSpeed"].get<double>() > g.topSpeed) {
        g.topSpeed = c["fields"]["topSpeed"].get<double>();
        g.fastest = i;
      }
  }
  return g;
}

// The city's size in metres: its roads run along the grid lines from 0 to the last one each way
// ("RoadX j" at z = 48 j, "RoadZ i" at x = 48 i).
struct City {
  double width = 0, depth = 0;
};

City cityOf(int level) {
  const json scenery = readJson("scenes/scenery/level" + std::to_string(level) + ".json");
  City c;
  for (const json& group : scenery["objects"][0]["children"])
    if (group["name"] == "Roads")
      for (const json& road : group["children"]) {
        const json& p = road["transform"]["position"];
        const std::string name = road["name"];
        if (name.rfind("RoadZ", 0) == 0) c.width = std::max(c.width, p[0].get<double>());
        if (name.rfind("RoadX", 0) == 0) c.depth = std::max(c.depth, p[2].get<double>());
      }
  return c;
}

// A level scene with the saved car and level: the level scene builds the saved level as it is
// made, so it is made again once they are written.
void startLevel(DriverProcess& taxi, int level, int car) {
  taxi.ok("set-int player " + std::to_string(car));
  taxi.ok("set-int level " + std::to_string(level));
  taxi.ok("call GameManager restart");
  taxi.ok("wait 5.2");
  taxi.ok("frames 30");
}

struct Pos {
  double x, y, z;
};
Pos posOf(const json& car) {
  return {car["position"][0].get<double>(), car["position"][1].get<double>(),
          car["position"][2].get<double>()};
}

TEST(CityEdges, TheFastestCarFlatOutIntoEachSideOfEachCityStaysInsideOnTheGround) {
  const Garage garage = fastestCar();
  ASSERT_GT(garage.topSpeed, 100);
  // Each side's run: along the road through the middle of the city, from the far side's outer
  // road, in the lane of that heading (yaw 0 north, 90 east).
  struct Side {
    const char* name;
    int yaw;
  };
  const Side sides[] = {{"west", 270}, {"east", 90}, {"south", 180}, {"north", 0}};
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const City city = cityOf(level);
    ASSERT_GT(city.width, 100);
    DriverProcess taxi({"--scene", "GamePlay"});
    startLevel(taxi, level, garage.fastest);
    // The wall is what is tried here: nobody walks or drives in the way of the runs.
    taxi.ok("call Crowd park");
    // The level's first point stops the taxi: run in the road's other lane when it is in this one.
    const json points = taxi.ok("locate PickPoint")["objects"];
    ASSERT_EQ(points.size(), 1u);
    const double px = points[0]["position"][0], pz = points[0]["position"][2];
    for (const Side& side : sides) {
      SCOPED_TRACE(side.name);
      const bool alongX = side.yaw == 90 || side.yaw == 270;
      const double line = 48.0 * std::floor((alongX ? city.depth : city.width) / 96.0);
      // Keeping right: a lane's centre is 3 m to the right of the road's middle.
      const double right = (side.yaw == 0 || side.yaw == 270) ? 3.0 : -3.0;
      double lane = line + right;
      if (std::abs((alongX ? pz : px) - lane) < 4.0) lane = line - right;
      const double from =
          (side.yaw == 0 || side.yaw == 90) ? -3.0 : (alongX ? city.width : city.depth) + 3;
      const double x = alongX ? from : lane, z = alongX ? lane : from;
      taxi.ok("teleport " + std::to_string(x) + " 0.6 " + std::to_string(z) + " " +
              std::to_string(side.yaw));
      taxi.ok("frames 20");
      ASSERT_FALSE(taxi.ok("car")["kinematic"]) << "the level is still on";
      taxi.ok("drive 1 0 0");

      double fastest = 0, lowest = 1e9, furthest = -1e9;
      int afterHit = -1;
      for (int step = 0; step < 20 * 12 && afterHit < 24; ++step) {
        taxi.ok("frames 5");
        const json car = taxi.ok("car");
        const Pos p = posOf(car);
        const double kmh = car["speed"].get<double>();
        fastest = std::max(fastest, kmh);
        lowest = std::min(lowest, p.y);
        // How far past the city's outer grid lines; its wall stands 12 m out.
        furthest = std::max({furthest, -p.x, p.x - city.width, -p.z, p.z - city.depth});
        if (afterHit >= 0)
          ++afterHit;
        else if (fastest > 100 && kmh < fastest / 2)
          afterHit = 0;  // it met the edge; two more seconds
      }
      EXPECT_GE(afterHit, 0) << "it never met the edge";
      EXPECT_GE(fastest, 0.9 * garage.topSpeed) << "not at top speed";
      EXPECT_GT(lowest, -0.25) << "below the ground";
      EXPECT_LT(furthest, 12.0) << "beyond the city's edge";
      taxi.ok("drive 0 0 1");
    }
    EXPECT_EQ(taxi.finish(), 0);
  }
}

TEST(CityEdges, TheYardsCarFlatOutIntoEachSideStaysInTheYard) {
  DriverProcess taxi({"--scene", "Playground"});
  taxi.ok("frames 30");
  // From just outside the rings of obstacles (70 m out at most), straight at each side: the
  // yard's ground is 300 m square about the origin.
  struct Side {
    const char* name;
    int yaw;
    double x, z;
  };
  for (const Side& side : {Side{"east", 90, 80, 0}, Side{"west", 270, -80, 0},
                           Side{"north", 0, 0, 80}, Side{"south", 180, 0, -80}}) {
    SCOPED_TRACE(side.name);
    taxi.ok("teleport " + std::to_string(side.x) + " 0.6 " + std::to_string(side.z) + " " +
            std::to_string(side.yaw));
    taxi.ok("frames 20");
    taxi.ok("drive 1 0 0");
    double fastest = 0, lowest = 1e9, furthest = 0;
    for (int step = 0; step < 10 * 12; ++step) {
      taxi.ok("frames 5");
      const json car = taxi.ok("car");
      const Pos p = posOf(car);
      fastest = std::max(fastest, car["speed"].get<double>());
      lowest = std::min(lowest, p.y);
      furthest = std::max({furthest, std::abs(p.x), std::abs(p.z)});
    }
    EXPECT_GT(fastest, 80) << "flat out";
    EXPECT_GT(lowest, -0.25) << "below the ground";
    EXPECT_LT(furthest, 150.0) << "off the yard";
    taxi.ok("drive 0 0 1");
  }
  EXPECT_EQ(taxi.finish(), 0);
}

// The player's steering towards a point: full lock at 30 degrees off and more.
std::string steerTowards(const json& car, double tx, double tz, double yawDegrees,
                         double throttle) {
  const Pos p = posOf(car);
  const double want = std::atan2(tx - p.x, tz - p.z) * 180.0 / M_PI;
  const double off = std::remainder(want - yawDegrees, 360.0);
  return "drive " + std::to_string(throttle) + " " +
         std::to_string(std::clamp(off / 30.0, -1.0, 1.0)) + " 0";
}

TEST(StuckCar, TakingLevelOnesRightTurnTooFastTheTaxiComesFreeAndDrivesOn) {
  DriverProcess taxi({"--scene", "GamePlay"});
  startLevel(taxi, 1, 0);
  // In the eastbound lane of the road along z = 96, well before the turn south at x = 96.
  taxi.ok("teleport 20 0.6 93 90");
  taxi.ok("frames 20");
  json car = taxi.ok("car");
  for (int i = 0; i < 600 && posOf(car).x < 77; ++i) {
    taxi.ok(car["speed"].get<double>() < 60 ? "drive 1 0 0" : "drive 0 0 0");
    taxi.ok("frames 1");
    car = taxi.ok("car");
  }
  ASSERT_NEAR(car["speed"].get<double>(), 60, 3);
  // Full right lock with the gas held, at 60 km/h: into the lamp post on the kerb corner.
  taxi.ok("drive 1 1 0");
  taxi.ok("wait 1");
  car = taxi.ok("car");
  const Pos crashed = posOf(car);
  ASSERT_LT(car["speed"].get<double>(), 20) << "it hit the post";
  ASSERT_LT(std::hypot(crashed.x - 89.4, crashed.z - 89.4), 3.5) << "by the post";
  EXPECT_LT(crashed.y, 0.7) << "on its wheels, not up the post";

  // The player keeps the gas and the lock on: the car comes free within a few seconds.
  bool free = false;
  for (int i = 0; i < 8 * 4 && !free; ++i) {
    taxi.ok("wait 0.25");
    const Pos p = posOf(taxi.ok("car"));
    free = std::hypot(p.x - crashed.x, p.z - crashed.z) > 3;
  }
  ASSERT_TRUE(free) << "still against the post";

  // And on: round the corner into the southbound lane (x = 93) and down it to the drop-off
  // stretch, steering at each point in turn at a careful 25 km/h.
  const double route[][2] = {{97, 92}, {93, 84}, {93, 60}};
  int reached = 0;
  double yaw = 90;
  Pos last = posOf(taxi.ok("car"));
  for (int i = 0; i < 30 * 10 && reached < 3; ++i) {
    car = taxi.ok("car");
    const Pos p = posOf(car);
    const double moved = std::hypot(p.x - last.x, p.z - last.z);
    if (moved > 0.05 && moved < 3)  // the way it goes (a put-back jumps, and faces east)
      yaw = std::atan2(p.x - last.x, p.z - last.z) * 180.0 / M_PI;
    last = p;
    if (std::hypot(p.x - route[reached][0], p.z - route[reached][1]) < 3) ++reached;
    if (reached == 3) break;
    taxi.ok(steerTowards(car, route[reached][0], route[reached][1], yaw,
                         car["speed"].get<double>() < 25 ? 0.6 : 0));
    taxi.ok("frames 6");
  }
  EXPECT_EQ(reached, 3) << "stopped at " << last.x << ", " << last.z;
  EXPECT_FALSE(taxi.ok("car")["kinematic"]) << "the level is still on";
  EXPECT_EQ(taxi.finish(), 0);
}

}  // namespace
