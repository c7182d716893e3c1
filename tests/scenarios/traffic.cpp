// The traffic in the shipped levels, through the real executable: each level switches on its
// count of cars and they drive (most of them moving at any time, all of them some of the time);
// two runs give the same positions frame for frame; and a taxi driven into a traffic car costs
// one obstacle hit however long it keeps pushing, never the pedestrian's failure.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

const int kCounts[] = {4, 6, 8};  // the levels' Traffic.count

void startLevel(DriverProcess& taxi, int level) {
  taxi.ok("set-int level " + std::to_string(level));
  taxi.ok("set-int player 1");
  // The level scene builds the saved level as it is made: made again, now with this one.
  taxi.ok("call GameManager restart");
  taxi.ok("wait 5.2");
}

std::string carPath(int level, int k) {
  return "Levels/Level" + std::to_string(level) + "/Scenery/TrafficCars/TrafficCar" +
         std::to_string(k);
}

std::vector<json> positions(DriverProcess& taxi, int level, int n) {
  std::vector<json> out;
  for (int k = 0; k < n; ++k) out.push_back(taxi.ok("object " + carPath(level, k))["position"]);
  return out;
}

class ShippedTraffic : public ::testing::TestWithParam<int> {};

TEST_P(ShippedTraffic, TheLevelsCarsDriveAndTwoRunsRepeatThem) {
  const int level = GetParam();
  const int count = kCounts[level - 1];
  DriverProcess a({"--scene", "GamePlay"}), b({"--scene", "GamePlay"});
  startLevel(a, level);
  startLevel(b, level);
  EXPECT_EQ(a.ok("field Traffic count")["value"], count);
  // Exactly `count` of the pool are switched on.
  EXPECT_TRUE(a.ok("object " + carPath(level, count - 1))["active"]);
  EXPECT_FALSE(a.ok("object " + carPath(level, count))["active"]);
  std::set<int> everMoved;
  std::vector<json> last = positions(a, level, count);
  int sampledMoving = 0;
  for (int second = 0; second < 40; ++second) {
    a.ok("frames 60");
    b.ok("frames 60");
    const auto now = positions(a, level, count);
    ASSERT_EQ(now, positions(b, level, count)) << "after " << second + 1 << " s";
    for (int k = 0; k < count; ++k)
      if (now[k] != last[k]) everMoved.insert(k);
    last = now;
    sampledMoving += a.ok("field Traffic moving")["value"].get<int>();
  }
  EXPECT_EQ(static_cast<int>(everMoved.size()), count);
  // On average at least a third of them are on the move: the lights hold the rest.
  EXPECT_GE(sampledMoving, 40 * count / 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedTraffic, ::testing::Values(1, 2, 3));

TEST(TrafficHit, PushingIntoATrafficCarCostsOneHitAndDoesNotFailTheLevel) {
  DriverProcess taxi({"--scene", "GamePlay"});
  startLevel(taxi, 1);
  taxi.ok("wait 5");  // the start, its camera and the countdown's first tick
  // Find a car standing still (at a red light) and come at it from behind, in its lane.
  int standing = -1;
  json at;
  for (int tries = 0; tries < 60 && standing < 0; ++tries) {
    const auto before = positions(taxi, 1, 4);
    taxi.ok("frames 30");
    const auto after = positions(taxi, 1, 4);
    for (int k = 0; k < 4 && standing < 0; ++k)
      if (before[k] == after[k]) standing = k, at = after[k];
  }
  ASSERT_GE(standing, 0) << "no traffic car ever stood";
  // Its lane and heading from the network: the lane whose centre line it stands on.
  const double x = at[0], z = at[2];
  const double fx = std::remainder(x, 48.0), fz = std::remainder(z, 48.0);
  double yaw;
  if (std::abs(std::abs(fx) - 3) < 0.1)
    yaw = fx > 0 ? 0 : 180;  // on a lane along z
  else
    yaw = fz < 0 ? 90 : 270;
  const double r = yaw * M_PI / 180;
  taxi.ok("teleport " + std::to_string(x - 9 * std::sin(r)) + " 0.6 " +
          std::to_string(z - 9 * std::cos(r)) + " " + std::to_string(yaw));
  taxi.ok("drive 1 0 0");
  taxi.ok("frames 150");
  taxi.ok("drive 0 0 1");
  taxi.ok("frames 30");
  EXPECT_EQ(taxi.ok("field PlayerCollision failIndex")["value"], 1);
  EXPECT_EQ(taxi.ok("field GameManager healthTxt")["value"]["text"], "4");
}

}  // namespace
