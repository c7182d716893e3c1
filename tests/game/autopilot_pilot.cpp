// The autopilot's route and pilot on level 1's road network: routes keep to the lanes and the
// crossings and end in the point; the pilot, driving a simple car (a bicycle model of the taxi's
// size, 60 steps a second), stands at a stop line on red and drives on at green, stops short of
// someone standing in its lane and of a car standing in it, and follows a slower car without
// closing on it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/autopilot/Pilot.h"
#include "app/autopilot/RoadRoute.h"
#include "engine/vehicle/RoadNetwork.h"
#include "tests/game/GameWorld.h"

namespace {

using app::autopilot::Controls;
using app::autopilot::Pilot;
using app::autopilot::planRoute;
using app::autopilot::RoadRoute;
using app::autopilot::Sight;
using engine::RoadNetwork;
using gametest::json;

class AutopilotTest : public ::testing::Test, public gametest::GameWorld {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(TAXI_SOURCE_DIR) + "/scenes/roads/level1.json");
    load(json::array({json::parse(in)["objects"][0]}));
  }
  RoadNetwork& roads() { return object("RoadNetwork").require<RoadNetwork>(); }

  // On the road: within a hair of a lane's centre line, or inside a crossing's box.
  bool onRoad(const glm::vec3& p) {
    for (const glm::vec3& c : roads().crossingCentres)
      if (std::abs(p.x - c.x) <= 6.01f && std::abs(p.z - c.z) <= 6.01f) return true;
    return roads().nearestLane(p).offset < 0.05f;
  }

  // The car the pilot drives: a bicycle of the taxi's wheelbase, its lock and pedals.
  struct Car {
    glm::vec3 position{0.f};
    float yaw = 0.f;  // radians, 0 along +Z, growing towards +X
    float speed = 0.f;
    glm::vec3 forward() const { return {std::sin(yaw), 0.f, std::cos(yaw)}; }
    void step(const Controls& c, float dt) {
      const float accel = c.throttle > 0.f ? 5.f * c.throttle : 0.f;
      speed = std::max(
          0.f, speed + (accel - 9.f * c.brake + (c.throttle < 0.f ? 9.f * c.throttle : 0.f)) * dt);
      const float steer = c.steer * 35.f * 3.14159265f / 180.f;
      yaw += speed / 2.6f * std::tan(steer) * dt;
      position += forward() * speed * dt;
    }
  };

  static constexpr float kDt = 1.f / 60.f;
};

TEST_F(AutopilotTest, RoutesKeepToTheRoadsAndEndInThePoint) {
  // From level 1's start, northbound at (3, 12), to every stop of the city: ahead on the same
  // lane, round corners both ways, and behind the car (round the block).
  const glm::vec3 start{3.f, 0.f, 12.f}, north{0.f, 0.f, 1.f};
  ASSERT_GT(roads().stopCount(), 20);
  for (int s = 0; s < roads().stopCount(); ++s) {
    const glm::vec3 target = roads().stopPositions[s];
    SCOPED_TRACE("stop " + std::to_string(s));
    const RoadRoute route = planRoute(roads(), start, north, target);
    ASSERT_TRUE(route.found);
    ASSERT_GE(route.points.size(), 2u);
    EXPECT_LT(glm::distance(route.pointAt(route.targetAt), target), 0.5f);
    EXPECT_GT(route.length(), route.targetAt) << "the route runs on past the point";
    for (std::size_t i = 1; i < route.points.size(); ++i) {
      EXPECT_LT(glm::distance(route.points[i - 1], route.points[i]), 1.6f) << "a gap at " << i;
      // Past the point the route only has to be straight; before it, on the roads.
      if (route.along[i] <= route.targetAt) {
        EXPECT_TRUE(onRoad(route.points[i])) << i;
      }
    }
    // Every crossing passed has its stop line, in order along the route.
    for (std::size_t k = 1; k < route.stops.size(); ++k)
      EXPECT_LT(route.stops[k - 1].at, route.stops[k].at);
  }
  // A point off its lane's line, nearer the kerb: the route's end eases onto it.
  const glm::vec3 kerbside{4.6f, 0.f, 72.f};
  const RoadRoute aside = planRoute(roads(), start, north, kerbside);
  ASSERT_TRUE(aside.found);
  EXPECT_LT(glm::distance(aside.pointAt(aside.targetAt), kerbside), 0.6f);
  EXPECT_LT(std::abs(aside.pointAt(aside.targetAt - 15.f).x - 3.f), 0.05f) << "in the lane before";

  // The stop behind the car on its own lane (3, 24 is ahead; the lane starts at z = 6): the way
  // round a block is far longer than the few metres back.
  const RoadRoute back = planRoute(roads(), {3.f, 0.f, 30.f}, north, {3.f, 0.f, 24.f});
  ASSERT_TRUE(back.found);
  EXPECT_GT(back.targetAt, 150.f);
}

TEST_F(AutopilotTest, ThePilotStandsAtARedLightAndGoesAtGreen) {
  // Northbound from (3, 12) to the stop at (3, 72), through crossing (0, 48).
  Pilot pilot(roads());
  const glm::vec3 target{3.f, 0.f, 72.f};
  pilot.follow(planRoute(roads(), {3.f, 0.f, 12.f}, {0.f, 0.f, 1.f}, target));
  ASSERT_FALSE(pilot.route().stops.empty());
  const float stopLine = pilot.route().stops.front().at + 12.f;  // z of the line (route from 12)
  Car car;
  car.position = {3.f, 0.f, 12.f};
  int light = 2;
  Sight sight;
  sight.light = [&](int, int) { return light; };
  float furthest = 0.f;
  for (int f = 0; f < 60 * 15; ++f) {
    sight.position = car.position;
    sight.forward = car.forward();
    sight.speed = car.speed;
    car.step(pilot.drive(sight), kDt);
    furthest = std::max(furthest, car.position.z + 2.4f);  // the front bumper
  }
  EXPECT_LE(furthest, stopLine + 0.3f) << "over the stop line on red";
  EXPECT_GT(furthest, stopLine - 3.f) << "waits at the line, not short of it";
  EXPECT_LT(car.speed, 0.1f);
  light = 0;
  bool reached = false;
  for (int f = 0; f < 60 * 15 && !reached; ++f) {
    sight.position = car.position;
    sight.forward = car.forward();
    sight.speed = car.speed;
    car.step(pilot.drive(sight), kDt);
    reached = glm::distance(car.position, target) < 1.5f;
  }
  EXPECT_TRUE(reached) << "at green it drives on to the point";
  EXPECT_LT(std::abs(car.position.x - 3.f), 0.5f) << "in its lane";
}

TEST_F(AutopilotTest, ThePilotKeepsItsDistanceFromWhatIsInItsLane) {
  struct Case {
    const char* name;
    bool person;
    float ahead;  // m/s of the one in front along the lane; 0: standing
    float gap;    // the least distance from the taxi's front to its centre that is kept
  };
  for (const Case c :
       {Case{"someone standing", true, 0.f, 3.f}, Case{"a car standing", false, 0.f, 4.5f},
        Case{"a slower car", false, 4.f, 4.5f}}) {
    SCOPED_TRACE(c.name);
    Pilot pilot(roads());
    // A long straight: eastbound on z = 45 from (10, 45) to the stop at (24, 45)... and past it:
    // the target is two blocks on, at (120, 45), with no lights in this test.
    pilot.follow(planRoute(roads(), {8.f, 0.f, 45.f}, {1.f, 0.f, 0.f}, {120.f, 0.f, 45.f}));
    ASSERT_TRUE(pilot.route().found);
    Car car;
    car.position = {8.f, 0.f, 45.f};
    car.yaw = 3.14159265f / 2.f;
    glm::vec3 other{35.f, 0.f, 45.f};
    float least = 1e9f;
    for (int f = 0; f < 60 * 8; ++f) {
      Sight sight;
      sight.position = car.position;
      sight.forward = car.forward();
      sight.speed = car.speed;
      if (c.person)
        sight.people.push_back(other);
      else
        sight.cars.push_back({other, {1.f, 0.f, 0.f}, c.ahead});
      car.step(pilot.drive(sight), kDt);
      other.x += c.ahead * kDt;
      least = std::min(least, other.x - (car.position.x + 2.4f));
    }
    EXPECT_GT(least, c.gap);
    EXPECT_LT(least, c.gap + 8.f) << "it comes up close behind, not stopping far off";
  }
}

}  // namespace
