// The pick-up and drop-off shot at every stop of every shipped level: the taxi stands at the
// point facing each way along the road it is on, the shot plays, and the camera is inside no
// building at any moment of it. The shot swings 7 m out from the car and 6 m up, so beside a
// block it would stand inside the building next to the stop without the shot's clearance.
#include <fstream>

#include "engine/anim/AnimationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/ShotClearance.h"
#include "game/mission/GameManager.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"
#include "tests/game/GameWorld.h"

namespace {

using engine::SceneObject;
using gametest::json;
using gametest::fs::path;

using gametest::shippedLevels;
using gametest::sourceDir;

struct Box {
  std::string name;
  glm::vec3 lo, hi;
  bool holds(glm::vec3 p) const {
    return glm::all(glm::greaterThan(p, lo)) && glm::all(glm::lessThan(p, hi));
  }
};

class LevelShots : public ::testing::TestWithParam<int> {
 protected:
  LevelShots() {
    w.engine->addModule(&physics);
    w.engine->addModule(&animation);
    gametest::startShippedLevel(w, GetParam());
  }
  ~LevelShots() override {
    w.engine->removeModule(&animation);
    w.engine->removeModule(&physics);
  }
  SceneObject& level() { return w.object("Levels/Level" + std::to_string(GetParam())); }

  // The buildings and houses of the level's blocks: unturned boxes, a unit collider scaled.
  std::vector<Box> buildings() {
    std::vector<Box> out;
    for (auto& block : level().find("Scenery/Blocks")->children())
      for (auto& b : block->children())
        if (b->getComponent<engine::Collider>()) {
          const glm::vec3 p = b->transform().position(), half = b->transform().localScale() / 2.f;
          out.push_back({b->path(), p - half, p + half});
        }
    return out;
  }
  // The ways along the roads a point is on: +-x on a strip running along x, +-z along z.
  std::vector<float> headings(glm::vec3 p) {
    std::vector<float> out;
    for (auto& r : level().find("Scenery/Roads")->children()) {
      const glm::vec3 c = r->transform().position(), s = r->transform().localScale();
      if (std::abs(p.x - c.x) > s.x / 2 || std::abs(p.z - c.z) > s.z / 2) continue;
      if (s.x > s.z)
        out.insert(out.end(), {90.f, 270.f});
      else
        out.insert(out.end(), {0.f, 180.f});
    }
    return out;
  }
  // Every stop of the level, then the stages switched off so that the taxi set down at one
  // starts nothing.
  std::vector<glm::vec3> stops() {
    std::vector<glm::vec3> out;
    std::vector<SceneObject*> stages;
    for (auto& c : level().children())
      if (c->name.rfind("Stage", 0) == 0) {
        stages.push_back(c.get());
        if (auto* p = game::PickPoint::findOn(*c))
          out.push_back(p->object().transform().position());
      }
    for (auto* s : stages) s->setActive(false);
    return out;
  }

  // Where the shot's camera stands inside a building, each 0.25 s of the 7 s shot, as "what at
  // which moment".
  std::vector<std::string> intrusions() {
    std::vector<std::string> out;
    SceneObject& car = *game::GameManager::instance->player;
    auto& body = car.require<engine::RigidBody>();
    auto& handler = car.require<game::PlayerCollision>();
    EXPECT_NE(handler.camanim->getComponent<engine::ShotClearance>(), nullptr);
    const auto boxes = buildings();
    for (glm::vec3 stop : stops())
      for (float yaw : headings(stop)) {
        handler.showDefaultCamera();
        body.setKinematic(true);
        body.teleport(stop, engine::Transform::fromEuler({0.f, yaw, 0.f}));
        handler.camAnimPlay();
        for (int step = 1; step <= 28; ++step) {
          w.frames(15);
          const glm::vec3 eye = handler.camanim->transform().position();
          ++samples_;
          for (const Box& b : boxes)
            if (b.holds(eye))
              out.push_back(b.name + " at the stop (" + std::to_string(int(stop.x)) + ", " +
                            std::to_string(int(stop.z)) + ") facing " + std::to_string(int(yaw)) +
                            ", " + std::to_string(step * 0.25f) + " s in");
        }
      }
    return out;
  }

  int samples_ = 0;  // camera places looked at
  gametest::GameWorld w;
  engine::PhysicsWorld physics{*w.engine};
  engine::AnimationSystem animation{*w.engine};
};

TEST_P(LevelShots, TheShotNeverStandsInsideABuilding) {
  ASSERT_FALSE(buildings().empty());
  for (const auto& line : intrusions()) ADD_FAILURE() << line;
  EXPECT_GT(samples_, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelShots, ::testing::ValuesIn(shippedLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
