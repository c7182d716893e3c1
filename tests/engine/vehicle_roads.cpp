// The road network as the generator writes it for level 1's city (4 x 4 blocks) and as the
// scripts ask it: lanes keep right between the crossing boxes, every stop is on its lane, the
// next lanes at a crossing are the other arms (never back), the nearest lane follows the
// heading asked for, the zebra ahead of a lane lies across it before its crossing, and the
// pavement loops run 1.5 m in from the kerbs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/SceneFile.h"
#include "engine/vehicle/Vehicle.h"
#include "physics_support.h"

namespace {

using engine::RoadNetwork;
using engine::Turn;

constexpr float kBlock = 48.f;

class RoadsTest : public phystest::PhysicsTest {
 protected:
  void SetUp() override {
    engine::registerVehicleTypes();
    std::ifstream in(std::string(TAXI_SOURCE_DIR) + "/scenes/roads/level1.json");
    ASSERT_TRUE(in.good());
    nlohmann::json doc = nlohmann::json::parse(in);
    doc["scene"] = "Roads";
    doc["objects"] = nlohmann::json::array({doc["objects"][0]});  // the network alone
    auto root = engine::instantiateScene(
        engine, engine::parseScene(doc, std::string(TAXI_SOURCE_DIR) + "/scenes/roads/x.json"));
    objects = root;
    roads = root[0]->getComponent<RoadNetwork>();
    ASSERT_NE(roads, nullptr);
  }
  std::vector<std::shared_ptr<engine::SceneObject>> objects;
  RoadNetwork* roads = nullptr;
};

float yawOf(glm::vec3 d) {
  const float y = glm::degrees(std::atan2(d.x, d.z));
  return y < 0 ? y + 360.f : y;
}

TEST_F(RoadsTest, LanesKeepRightBetweenTheCrossingBoxesAndEveryStopIsInItsLane) {
  ASSERT_EQ(roads->crossingCount(), 25);
  ASSERT_EQ(roads->laneCount(), 80);  // 40 road pieces, one lane each way
  for (int l = 0; l < roads->laneCount(); ++l) {
    const glm::vec3 from = roads->crossingCentres[roads->laneFrom[l]];
    const glm::vec3 to = roads->crossingCentres[roads->laneTo[l]];
    EXPECT_FLOAT_EQ(glm::distance(from, to), kBlock) << l;
    EXPECT_FLOAT_EQ(roads->laneLength(l), 36.f) << l;
    const glm::vec3 road = glm::normalize(to - from);
    const glm::vec3 right(road.z, 0.f, -road.x);
    EXPECT_NEAR(glm::dot(roads->laneStarts[l] - from, right), 3.f, 1e-4) << l;
    EXPECT_NEAR(glm::dot(roads->laneStarts[l] - from, road), 6.f, 1e-4) << l;
    EXPECT_NEAR(glm::dot(roads->laneEnds[l] - to, road), -6.f, 1e-4) << l;
    EXPECT_TRUE(roads->hasArm(roads->laneFrom[l], roads->laneFromArm[l])) << l;
    EXPECT_TRUE(roads->hasArm(roads->laneTo[l], roads->laneToArm[l])) << l;
  }
  ASSERT_EQ(roads->stopCount(), 64);
  for (int s = 0; s < roads->stopCount(); ++s) {
    const int lane = roads->stopLanes[s];
    const auto on = roads->nearestLane(roads->stopPositions[s]);
    EXPECT_EQ(on.lane, lane) << s;
    EXPECT_NEAR(on.along, 18.f, 1e-4) << s;
    EXPECT_NEAR(yawOf(roads->laneDirection(lane)), roads->stopYaws[s], 1e-3) << s;
  }
  // The README's example: block (0, 1)'s west side, heading north.
  const auto west01 = roads->nearestLane({3, 0, 72});
  EXPECT_EQ(roads->crossingCentres[roads->laneFrom[west01.lane]], glm::vec3(0, 0, 48));
}

TEST_F(RoadsTest, NextLanesAreTheOtherArmsOfTheCrossingTurnedTheRightWay) {
  std::set<Turn> seenInside;
  for (int l = 0; l < roads->laneCount(); ++l) {
    const int at = roads->laneTo[l];
    int arms = 0;
    for (int a = 0; a < 4; ++a) arms += roads->hasArm(at, a) ? 1 : 0;
    const auto next = roads->nextLanes(l);
    ASSERT_EQ(static_cast<int>(next.size()), arms - 1) << l;  // every arm but the one it came by
    const float yaw = yawOf(roads->laneDirection(l));
    for (const auto& n : next) {
      EXPECT_EQ(roads->laneFrom[n.lane], at);
      EXPECT_NE(roads->laneFromArm[n.lane], roads->laneToArm[l]);
      const float change = std::fmod(yawOf(roads->laneDirection(n.lane)) - yaw + 360.f, 360.f);
      const float expected = n.turn == Turn::straight ? 0.f : n.turn == Turn::right ? 90.f : 270.f;
      EXPECT_NEAR(change, expected, 1e-3) << l << " to " << n.lane;
      if (arms == 4) seenInside.insert(n.turn);
    }
  }
  EXPECT_EQ(seenInside.size(), 3u);
  EXPECT_TRUE(roads->nextLanes(-1).empty());
}

TEST_F(RoadsTest, TheNearestLaneFollowsTheHeadingAskedFor) {
  // On RoadZ0 between crossings (0, 0) and (0, 1): the northbound lane at x 3, southbound at -3.
  const auto any = roads->nearestLane({2.5f, 0, 20});
  EXPECT_NEAR(yawOf(roads->laneDirection(any.lane)), 0.f, 1e-3);
  EXPECT_NEAR(any.offset, 0.5f, 1e-4);
  EXPECT_NEAR(any.along, 14.f, 1e-4);
  const auto south = roads->nearestLane({2.5f, 0, 20}, {0, 0, -1}, 45.f);
  EXPECT_NEAR(yawOf(roads->laneDirection(south.lane)), 180.f, 1e-3);
  EXPECT_NEAR(south.offset, 5.5f, 1e-4);
  const auto east = roads->nearestLane({60, 0, 47}, {1, 0, 0.1f}, 45.f);
  EXPECT_NEAR(yawOf(roads->laneDirection(east.lane)), 90.f, 1e-3);
  EXPECT_NEAR(east.offset, 2.f, 1e-4);
}

TEST_F(RoadsTest, TheZebraAheadLiesAcrossTheLaneBeforeItsCrossing) {
  ASSERT_EQ(roads->zebraCount(), 80);  // one across every arm of every crossing
  for (int l = 0; l < roads->laneCount(); ++l) {
    const int z = roads->zebraAhead(l);
    ASSERT_GE(z, 0) << l;
    EXPECT_EQ(roads->zebraCrossing[z], roads->laneTo[l]);
    const glm::vec3 end = roads->laneEnds[l], dir = roads->laneDirection(l);
    // It covers the lane's last 0.5 to 3.5 m; the road is 12 m wide, the lane 3 m right of its
    // middle, so 4 m further right is 1 m past the kerb.
    EXPECT_FALSE(roads->onZebra(z, end - dir * 4.f)) << l;
    EXPECT_FALSE(roads->onZebra(z, end - dir * 0.2f)) << l;
    EXPECT_TRUE(roads->onZebra(z, end - dir * 2.f)) << l;
    const glm::vec3 pastKerb = end - dir * 2.f + glm::vec3(dir.z, 0, -dir.x) * 4.f;
    EXPECT_FALSE(roads->onZebra(z, pastKerb)) << l;
    EXPECT_TRUE(roads->onZebra(z, pastKerb, 1.5f)) << l;
    const int behind = roads->zebraBehind(l);
    ASSERT_GE(behind, 0);
    EXPECT_TRUE(roads->onZebra(behind, roads->laneStarts[l] + dir * 2.f)) << l;
    EXPECT_FALSE(roads->onZebra(behind, roads->laneStarts[l] + dir * 4.f)) << l;
  }
  EXPECT_EQ(roads->zebraAt(0, RoadNetwork::kSouth), -1);  // the south-west corner has no south arm
}

TEST_F(RoadsTest, LightGroupsPairTheOppositeArms) {
  const int centre = 2 * 5 + 2;  // crossing (2, 2)
  EXPECT_EQ(roads->lightGroup(centre, RoadNetwork::kNorth), 0);
  EXPECT_EQ(roads->lightGroup(centre, RoadNetwork::kSouth), 0);
  EXPECT_EQ(roads->lightGroup(centre, RoadNetwork::kEast), 1);
  EXPECT_EQ(roads->lightGroup(centre, RoadNetwork::kWest), 1);
  EXPECT_EQ(roads->lightGroup(0, RoadNetwork::kWest), -1);
  for (int l = 0; l < roads->laneCount(); ++l) {
    const bool northSouth = std::abs(roads->laneDirection(l).z) > 0.5f;
    EXPECT_EQ(roads->laneLightGroup(l), northSouth ? 0 : 1) << l;
  }
}

TEST_F(RoadsTest, PavementLoopsRunRoundEachBlockInFromTheKerb) {
  ASSERT_EQ(roads->pavementLoopCount(), 16);
  for (int k = 0; k < roads->pavementLoopCount(); ++k) {
    const auto loop = roads->pavementLoop(k);
    ASSERT_EQ(loop.size(), 4u);
    for (const glm::vec3& p : loop) {
      // 6 m of road, then 1.5 m in: 7.5 m from the nearest grid line each way.
      const float dx = std::abs(std::remainder(p.x, kBlock));
      const float dz = std::abs(std::remainder(p.z, kBlock));
      EXPECT_NEAR(dx, 7.5f, 1e-4);
      EXPECT_NEAR(dz, 7.5f, 1e-4);
    }
    EXPECT_GT(roads->nearestLane(loop[0]).offset, 4.f);  // off the road
  }
  EXPECT_THROW(roads->pavementLoop(16), engine::IndexOutOfRange);
}

}  // namespace
