// The traffic on level 1's road network, headless at 60 frames a second: a car follows the
// lanes and turns at crossings only where the network allows; it never passes a stop line on
// red and stands at one; it waits before a zebra with someone on it and goes on once they have
// gone; it stops behind the taxi and horns, and drives on when the taxi leaves; a queue keeps
// its distance; and the same seed drives the same way twice.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/RoadNetwork.h"
#include "game/mission/Traffic.h"
#include "game/mission/TrafficLights.h"
#include "tests/game/GameWorld.h"

namespace {

using engine::RoadNetwork;
using game::LightState;
using game::Traffic;
using game::TrafficLights;
using gametest::json;

json network() {
  std::ifstream in(std::string(TAXI_SOURCE_DIR) + "/scenes/roads/level1.json");
  return json::parse(in)["objects"][0];
}

// The city: the network, a pool of `pool` cars (each with a horn), the taxi and a walker far
// off, and the traffic with or without lights.
json city(int count, bool lights, int pool = 4, int seed = 3) {
  json cars = json::array();
  for (int k = 0; k < pool; ++k)
    cars.push_back(
        {{"name", "Car" + std::to_string(k)},
         {"active", false},
         {"children", {{{"name", "Horn"}, {"components", {{{"type", "AudioSource"}}}}}}}});
  json comps = json::array();
  if (lights)
    comps.push_back({{"type", "TrafficLights"}, {"fields", {{"roads", "../RoadNetwork"}}}});
  comps.push_back({{"type", "Traffic"},
                   {"fields",
                    {{"roads", "../RoadNetwork"},
                     {"cars", "../Pool"},
                     {"taxi", "../Taxi"},
                     {"count", count},
                     {"seed", seed}}}});
  return json::array(
      {{{"name", "City"},
        {"children",
         {network(),
          {{"name", "Pool"}, {"children", cars}},
          {{"name", "Taxi"}, {"transform", {{"position", {-500, 0, -500}}}}},
          {{"name", "Walker"}, {"tag", "Civilian"}, {"transform", {{"position", {-400, 0, -400}}}}},
          {{"name", "Traffic"}, {"components", comps}},
          // The look's lamps: one by crossing (2, 2), facing the traffic from its south arm, and
          // one with no lamp parts at all.
          {{"name", "TrafficLight"},
           {"transform", {{"position", {103, 0, 89}}, {"rotation", {0, 180, 0}}}},
           {"children", {{{"name", "Red"}}, {{"name", "Amber"}}, {{"name", "Green"}}}}},
          {{"name", "TrafficLight2"}, {"transform", {{"position", {7, 0, 7}}}}}}}}});
}

class TrafficTest : public ::testing::Test, public gametest::GameWorld {
 protected:
  void start(int count, bool lights, int pool = 4, int seed = 3) {
    load(city(count, lights, pool, seed));
    frames(1);
  }
  Traffic& traffic() { return object("City/Traffic").require<Traffic>(); }
  RoadNetwork& roads() { return object("City/RoadNetwork").require<RoadNetwork>(); }
  void put(const std::string& name, glm::vec3 at) {
    object("City/" + name).transform().setPosition(at);
  }
  // The car's stop line along its lane, for its centre.
  float stopAlong(int lane) {
    return roads().laneLength(lane) - traffic().stopBack - traffic().carLength / 2;
  }
};

TEST_F(TrafficTest, ACarFollowsTheLanesAndTurnsOnlyAsTheNetworkAllows) {
  start(1, false);
  ASSERT_EQ(traffic().activeCars(), 1);
  int lane = traffic().carLane(0);
  int turns = 0, straight = 0;
  for (int f = 0; f < 60 * 90; ++f) {
    frames(1);
    const int now = traffic().carLane(0);
    if (now >= 0) {
      // On a lane it is on the lane's centre line.
      const auto on = roads().nearestLane(traffic().carPosition(0), roads().laneDirection(now), 10);
      EXPECT_EQ(on.lane, now);
      EXPECT_LT(on.offset, 0.01f);
    }
    if (now < 0 || now == lane) continue;
    bool allowed = false;
    for (const auto& n : roads().nextLanes(lane))
      if (n.lane == now) {
        allowed = true;
        (n.turn == engine::Turn::straight ? straight : turns) += 1;
      }
    EXPECT_TRUE(allowed) << lane << " to " << now;
    lane = now;
  }
  EXPECT_GE(turns, 2);  // 90 s at 8 m/s: a dozen crossings
  EXPECT_GE(turns + straight, 10);
}

TEST_F(TrafficTest, ACarNeverPassesAStopLineOnRedAndStandsAtIt) {
  start(1, true);
  auto& lights = object("City/Traffic").require<TrafficLights>();
  int stoodAtRed = 0;
  for (int f = 0; f < 60 * 120; ++f) {
    const int lane = traffic().carLane(0);
    const float before = traffic().carAlong(0);
    frames(1);
    if (lane < 0 || traffic().carLane(0) != lane) continue;
    const auto s = lights.state(roads().laneTo[lane], roads().laneLightGroup(lane));
    const float line = stopAlong(lane);
    if (s == LightState::red) {
      EXPECT_FALSE(before <= line - 0.01f && traffic().carAlong(0) > line + 0.01f)
          << "ran the red at frame " << f;
      if (traffic().carSpeed(0) == 0.f && std::abs(traffic().carAlong(0) - line) < 0.05f)
        ++stoodAtRed;
    }
  }
  EXPECT_GT(stoodAtRed, 60);
}

TEST_F(TrafficTest, ACarWaitsBeforeAZebraWithSomeoneOnItAndGoesOnAfter) {
  start(1, false);
  const int lane = traffic().carLane(0);
  const int zebra = roads().zebraAhead(lane);
  put("Walker", (roads().zebraStarts[zebra] + roads().zebraEnds[zebra]) * 0.5f);
  frames(60 * 8);
  EXPECT_EQ(traffic().carLane(0), lane);
  EXPECT_EQ(traffic().carSpeed(0), 0.f);
  EXPECT_NEAR(traffic().carAlong(0), stopAlong(lane), 0.05f);
  EXPECT_EQ(traffic().moving, 0);
  put("Walker", {-400, 0, -400});
  frames(60 * 3);
  EXPECT_NE(traffic().carLane(0), lane);  // over the crossing
  EXPECT_EQ(traffic().moving, 1);
}

TEST_F(TrafficTest, ACarsBodyIsInThePhysicsOnlyNearTheTaxi) {
  json scene = city(1, false);
  scene[0]["children"][1]["children"][0]["components"] = {
      {{"type", "RigidBody"}, {"fields", {{"kinematic", true}}}}, {{"type", "Collider"}}};
  load(scene);
  frames(1);
  auto& body = object("City/Pool/Car0").require<engine::RigidBody>();
  auto& collider = object("City/Pool/Car0").require<engine::Collider>();
  EXPECT_FALSE(traffic().carBodyOn(0));  // the taxi is 500 m off
  EXPECT_FALSE(body.enabled());
  EXPECT_FALSE(collider.enabled());
  put("Taxi", traffic().carPosition(0) + glm::vec3(0, 0, 20));
  frames(1);
  EXPECT_TRUE(body.enabled());
  EXPECT_TRUE(collider.enabled());
}

// Far from the taxi a car moves every other frame, by the time gone since, and gets as far as it
// would have near the taxi (which stands beside its start, off its lane, for the near run).
TEST_F(TrafficTest, AFarCarMovesEveryOtherFrameAndDrivesAsFar) {
  std::vector<glm::vec3> ends;
  for (bool near : {true, false}) {
    SCOPED_TRACE(near ? "near" : "far");
    start(1, false);
    if (near) put("Taxi", traffic().carPosition(0) + glm::vec3(0, 30, 0));
    frames(1);
    int moves = 0;
    glm::vec3 last = traffic().carPosition(0);
    for (int f = 0; f < 120; ++f) {
      frames(1);
      if (traffic().carPosition(0) != last) ++moves;
      last = traffic().carPosition(0);
      ASSERT_EQ(traffic().carFar(0), !near);
    }
    EXPECT_EQ(moves, near ? 120 : 60);
    ends.push_back(last);
  }
  EXPECT_LT(glm::distance(ends[0], ends[1]), 0.2f);
}

TEST_F(TrafficTest, ACarStopsBehindTheTaxiHornsAndGoesOnWhenItLeaves) {
  start(1, false);
  const int lane = traffic().carLane(0);
  const float along = traffic().carAlong(0);
  put("Taxi", roads().pointOnLane(lane, std::min(along + 14.f, roads().laneLength(lane))));
  frames(60 * 8);
  EXPECT_EQ(traffic().carSpeed(0), 0.f);
  const float between =
      glm::distance(traffic().carPosition(0), object("City/Taxi").transform().position());
  EXPECT_GE(between, traffic().carLength / 2 + 2.2f + traffic().gap - 0.05f);
  EXPECT_LE(between, traffic().carLength / 2 + 2.2f + traffic().gap + 0.5f);
  const int horns = traffic().horns;
  EXPECT_GE(horns, 2);  // at once, then every 2.5 s
  EXPECT_EQ(object("City/Pool/Car0/Horn").require<engine::AudioSource>().plays(), horns);
  put("Taxi", {-500, 0, -500});
  frames(60 * 2);
  EXPECT_GT(traffic().carSpeed(0), 1.f);
  EXPECT_EQ(traffic().horns, horns);
}

TEST_F(TrafficTest, TheLightsCycleEachCrossingWithItsOwnOffsetAndShowOnTheLamps) {
  start(0, true);
  auto& lights = object("City/Traffic").require<TrafficLights>();
  EXPECT_EQ(lights.lampCount(), 2);
  EXPECT_NE(lights.offsetOf(0), lights.offsetOf(1));
  const int crossing = 2 * 5 + 2;
  std::set<LightState> seen;
  for (int f = 0; f < 60 * 30; ++f) {
    frames(1);
    const LightState northSouth = lights.state(crossing, 0), eastWest = lights.state(crossing, 1);
    // Never both ways at once.
    EXPECT_TRUE(northSouth == LightState::red || eastWest == LightState::red) << f;
    seen.insert(northSouth);
    const auto shown = [&](const char* part) {
      return object(std::string("City/TrafficLight/") + part).activeSelf();
    };
    ASSERT_EQ(shown("Red"), northSouth == LightState::red) << f;
    ASSERT_EQ(shown("Amber"), northSouth == LightState::amber) << f;
    ASSERT_EQ(shown("Green"), northSouth == LightState::green) << f;
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TrafficTest, AQueueKeepsItsDistanceAndRunsRepeat) {
  start(20, true, 20, 5);
  GameWorld other;
  other.load(city(20, true, 20, 5));
  other.frames(1);
  auto& twin = other.object("City/Traffic").require<Traffic>();
  float closest = 1e9f;
  for (int f = 0; f < 60 * 60; ++f) {
    frames(1);
    other.frames(1);
    for (int a = 0; a < 20; ++a) {
      ASSERT_EQ(traffic().carPosition(a), twin.carPosition(a)) << "frame " << f;
      for (int b = 0; b < 20; ++b) {
        if (a == b || traffic().carLane(a) < 0 || traffic().carLane(a) != traffic().carLane(b))
          continue;
        const float d = traffic().carAlong(b) - traffic().carAlong(a);
        if (d > 0) closest = std::min(closest, d);
      }
    }
  }
  EXPECT_GE(closest, traffic().carLength + traffic().gap - 0.1f);
  EXPECT_LT(closest, traffic().carLength + traffic().gap + 2.f);  // they did queue
}

}  // namespace
