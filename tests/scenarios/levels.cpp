// Every shipped level played through in the real game: for each stage of its chain in turn the
// taxi is put in the lane before the stage's point and driven in, as a player arriving would;
// the pick-up's passengers board, the chain moves on to the next stage, and the last drop-off
// completes the level with its result panel. Physics, triggers, the passengers' walks and the
// chain's timed steps all run as in a game.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

std::string levelPath(int level) {
  return std::string(TAXI_SOURCE_DIR) + "/scenes/levels/level" + std::to_string(level) + ".json";
}
json levelFile(int level) {
  std::ifstream in(levelPath(level));
  return json::parse(in);
}
// One level per file, numbered from 1, as the level scene includes them.
std::vector<int> shippedLevels() {
  std::vector<int> out;
  while (std::ifstream(levelPath(int(out.size()) + 1))) out.push_back(int(out.size()) + 1);
  return out;
}

struct Stage {
  std::string name;
  double x, z, yaw;  // the point, and the way the taxi drives into it
};

// The chain as the level file writes it, from Stage1 along each point's nextpoint.
std::vector<Stage> chain(int level) {
  const json root = levelFile(level)["objects"][0];
  std::vector<Stage> out;
  std::string name = "Stage1";
  while (!name.empty()) {
    const json* stage = nullptr;
    for (auto& c : root["children"])
      if (c.value("name", "") == name) stage = &c;
    if (!stage) throw std::runtime_error("no " + name);
    for (auto& c : (*stage)["children"]) {
      if (c.value("name", "") != "Point") continue;
      const json& t = c["transform"];
      out.push_back({name, t["position"][0], t["position"][2], t["rotation"][1]});
      const json pick = c["fields"]["PickPoint"];
      const std::string next = pick.value("nextpoint", "");
      name = next.empty() ? "" : next.substr(next.rfind('/') + 1);
    }
  }
  return out;
}

class ShippedLevelPlay : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevelPlay, DrivingIntoEachPointInTurnCompletesTheLevel) {
  const int level = GetParam();
  DriverProcess taxi({"--scene", "GamePlay"});
  taxi.ok("set-int level " + std::to_string(level));
  taxi.ok("set-int player 1");
  taxi.ok("call GameManager restart");  // the level scene again, now with the saved level
  taxi.ok("wait 5.2");
  ASSERT_EQ(taxi.ok("field Levelloading currentlevel")["value"], level - 1);
  // The taxi is put down 14 m before each point, which for a point in the middle of a block is
  // across the zebra of the crossing behind it: a walker of the crowd on that zebra would be run
  // over by the put-down itself. What is tried here is the chain, so the crowd stays home.
  taxi.ok("call Crowd park");
  const std::string root = "Levels/Level" + std::to_string(level) + "/";

  const auto stages = chain(level);
  ASSERT_GE(stages.size(), 2u);
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const Stage& s = stages[k];
    SCOPED_TRACE(s.name);
    ASSERT_EQ(taxi.ok("field GameManager pickdrop")["value"]["path"], root + s.name);
    // 14 m back along the lane, facing the point.
    const double r = s.yaw * M_PI / 180;
    taxi.ok("teleport " + std::to_string(s.x - 14 * std::sin(r)) + " 0.6 " +
            std::to_string(s.z - 14 * std::cos(r)) + " " + std::to_string(s.yaw));
    taxi.ok("frames 20");
    taxi.ok("drive 0.5 0 0");
    bool stopped = false;
    for (int i = 0; i < 300 && !stopped; ++i) {
      taxi.ok("frames 2");
      stopped = taxi.ok("car")["kinematic"].get<bool>();
    }
    taxi.ok("drive 0 0 0");
    ASSERT_TRUE(stopped) << "the point stops the taxi";
    const bool last = k + 1 == stages.size();
    if (!last) {
      // Boarding or getting out, then the car is released with the chain at the next stage.
      bool released = false;
      for (int i = 0; i < 100 && !released; ++i) {
        taxi.ok("frames 10");
        released = !taxi.ok("car")["kinematic"].get<bool>();
      }
      ASSERT_TRUE(released);
      taxi.ok("wait 4.5");  // a drop-off's message asks the chain to move on twice
      EXPECT_EQ(taxi.ok("field GameManager pickdrop")["value"]["path"], root + stages[k + 1].name)
          << "the stage the player drives to next";
      EXPECT_FALSE(taxi.ok("object " + root + s.name)["active"]) << "the stage left behind";
    }
  }
  taxi.ok("wait 3.1");
  EXPECT_TRUE(taxi.ok("field GameManager isComplete")["value"].get<bool>());
  taxi.ok("wait 6");
  EXPECT_TRUE(taxi.ok("field GameManager completePanel")["value"]["active"].get<bool>());
  EXPECT_EQ(taxi.ok("field PlayerCollision failIndex")["value"], 0) << "nothing hit on the way";
  EXPECT_EQ(taxi.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelPlay, ::testing::ValuesIn(shippedLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
