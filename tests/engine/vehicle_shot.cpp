// The pick-up shot beside a building: the shot's camera swings out to the car's left, where a
// building stands; ShotClearance keeps it between the car and the wall, and lets it out again
// once the way is clear.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/vehicle/Vehicle.h"
#include "tests/engine/physics_support.h"

namespace {

using nlohmann::json;

// From behind the car round to its left and up, 8 m out, over 2 s; then back behind it.
json shot(bool clearance) {
  json keys = {{{"t", 0}, {"position", {0, 3, -7}}},
               {{"t", 2}, {"position", {-8, 5, 2}}},
               {{"t", 4}, {"position", {0, 3, -7}}}};
  json components = {
      {{"type", "Animator"},
       {"fields",
        {{"entry", "playerPickupCam"},
         {"states",
          {{{"name", "playerPickupCam"},
            {"tracks", {{{"target", ""}, {"ease", "linear"}, {"keys", keys}}}}}}}}}}};
  if (clearance) components.push_back({{"type", "ShotClearance"}, {"fields", {{"radius", 0.3}}}});
  return {{"scene", "Test"},
          {"objects",
           {{{"name", "Car"},
             {"transform", {{"position", {10, 0, 20}}}},
             {"children", {{{"name", "Shot"}, {"components", components}}}}}}}};
}

class ShotBesideABuilding : public phystest::PhysicsTest {
 protected:
  void load(bool clearance) {
    engine::registerVehicleTypes();
    engine.addModule(&animation);
    engine.replaceScene(engine::parseScene(shot(clearance), "shot.json"));
    // A building to the car's left: its wall 3 m from the car's middle, 12 m high.
    box("Building", {10.f - 8.f, 6.f, 20.f}, {10.f, 12.f, 30.f});
    engine.playScene();
  }
  ~ShotBesideABuilding() override { engine.removeModule(&animation); }
  glm::vec3 camera() { return engine.find("Car/Shot")->transform().position(); }
  bool inBuilding(glm::vec3 p) {
    return p.x > 10.f - 13.f && p.x < 10.f - 3.f && p.y < 12.f && p.z > 5.f && p.z < 35.f;
  }
  // The car seen from the camera: no wall between.
  bool seesTheCar(glm::vec3 p) {
    return !world.raycast(p, glm::vec3(10, 1, 20), engine::QueryScope::staticOnly);
  }
  engine::AnimationSystem animation{engine};
};

TEST_F(ShotBesideABuilding, WithoutClearanceTheShotGoesIntoTheWall) {
  load(false);
  frames(120);
  EXPECT_TRUE(inBuilding(camera()) || !seesTheCar(camera())) << "the fixture shows the fault";
}

TEST_F(ShotBesideABuilding, TheCameraStaysBetweenTheCarAndTheWallAndComesBackOut) {
  load(true);
  frames(1);
  EXPECT_NEAR(glm::distance(camera(), glm::vec3(10, 3, 13)), 0.f, 0.2f)
      << "in the open, the shot stands where it was made to";
  for (int step = 0; step < 24; ++step) {
    frames(10);
    SCOPED_TRACE(step);
    const glm::vec3 p = camera();
    EXPECT_FALSE(inBuilding(p)) << p.x << " " << p.y << " " << p.z;
    EXPECT_TRUE(seesTheCar(p)) << p.x << " " << p.y << " " << p.z;
    EXPECT_GT(p.x, 10.f - 3.f + 0.25f) << "its radius clear of the wall";
  }
  // Back behind the car at 4 s, in the open again: eased back out to the shot's own place.
  frames(30);
  EXPECT_NEAR(glm::distance(camera(), glm::vec3(10, 3, 13)), 0.f, 0.2f);
}

}  // namespace
