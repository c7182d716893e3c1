// What a player sees of the living city a few moments into each shipped level: the traffic cars
// that are moving and the walkers that are walking, counted in the frustum of the camera the level
// is drawn through, nearer than the fog's end and not behind a building. Each level's data says
// how many of each it runs (its Traffic and Crowd counts); a level that runs them where nobody
// sees them, or whose cars all stand, shows a dead city however busy its numbers look.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/anim/AnimationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "game/ads/Ads_Manager.h"
#include "game/mission/Crowd.h"
#include "game/mission/CrowdWalker.h"
#include "game/mission/GameManager.h"
#include "game/mission/Traffic.h"
#include "tests/game/GameWorld.h"

namespace {

using engine::SceneObject;
using gametest::shippedLevels;
using gametest::sourceDir;

struct Box {
  glm::vec3 lo, hi;
  // Whether the segment from a to b passes through the box (the slab test).
  bool blocks(glm::vec3 a, glm::vec3 b) const {
    const glm::vec3 d = b - a;
    float t0 = 0.f, t1 = 1.f;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(d[i]) < 1e-6f) {
        if (a[i] < lo[i] || a[i] > hi[i]) return false;
        continue;
      }
      float u = (lo[i] - a[i]) / d[i], v = (hi[i] - a[i]) / d[i];
      if (u > v) std::swap(u, v);
      t0 = std::max(t0, u);
      t1 = std::min(t1, v);
      if (t0 > t1) return false;
    }
    return true;
  }
};

// Seen: a few metres of `p` (a car's roof, a walker's head) inside the view, before the fog hides
// it, with no building between it and the eye.
struct Sight {
  engine::Frustum frustum;
  glm::vec3 eye;
  float fogEnd;
  std::vector<Box> buildings;
  bool sees(glm::vec3 p, float radius) const {
    if (!frustum.sphereVisible(p, radius) || glm::distance(p, eye) > fogEnd) return false;
    for (const Box& b : buildings)
      if (b.blocks(eye, p)) return false;
    return true;
  }
};

struct InView {
  int cars = 0, walkers = 0;
};

class LevelView : public ::testing::TestWithParam<int> {
 protected:
  LevelView() {
    // A phone with memory to spare: a low-end one draws less far (GameManager), and an earlier
    // test may have left the flag on, as it is never cleared in a run.
    lowEnd_ = std::exchange(game::Ads_Manager::isLowEndDevice, false);
    w.engine->addModule(&physics);
    w.engine->addModule(&animation);
    gametest::startShippedLevel(w, GetParam());
  }
  ~LevelView() override {
    w.engine->removeModule(&animation);
    w.engine->removeModule(&physics);
    game::Ads_Manager::isLowEndDevice = lowEnd_;
  }
  SceneObject& level() { return w.object("Levels/Level" + std::to_string(GetParam())); }
  template <class T>
  T& script() {
    T* t = level().getComponentInChildren<T>();
    if (!t) throw std::runtime_error("the level lacks a script it runs");
    return *t;
  }

  Sight sight() {
    const engine::Camera* camera = engine::Camera::drawing(*w.engine);
    if (!camera) throw std::runtime_error("no camera draws the level");
    Sight s{camera->frustum(1280.f / 720.f),
            camera->object().transform().position(),
            camera->farClip,
            {}};
    w.engine->forEachObject([&](SceneObject& o) {
      if (auto* l = o.getComponent<engine::SceneLighting>(); l && l->fog && o.activeInHierarchy())
        s.fogEnd = std::min(s.fogEnd, l->fogEnd);
    });
    for (auto& block : level().find("Scenery/Blocks")->children())
      for (auto& b : block->children())
        if (b->getComponent<engine::Collider>()) {
          const glm::vec3 p = b->transform().position(), half = b->transform().localScale() / 2.f;
          s.buildings.push_back({p - half, p + half});
        }
    return s;
  }

  InView inView() {
    const Sight s = sight();
    InView n;
    const game::Traffic& traffic = script<game::Traffic>();
    for (int k = 0; k < traffic.activeCars(); ++k)
      if (traffic.carSpeed(k) > 0.5f && s.sees(traffic.carPosition(k) + glm::vec3(0, 1.2f, 0), 1.f))
        ++n.cars;
    for (auto& o : script<game::Crowd>().pool->children()) {
      const auto* walker = o->getComponent<game::CrowdWalker>();
      if (walker && o->activeSelf() && walker->walking() &&
          s.sees(o->transform().position() + glm::vec3(0, 1.5f, 0), 0.3f))
        ++n.walkers;
    }
    return n;
  }

  bool lowEnd_ = false;
  gametest::GameWorld w;
  engine::PhysicsWorld physics{*w.engine};
  engine::AnimationSystem animation{*w.engine};
};

TEST_P(LevelView, ItsMovingCarsAndWalkersAreInViewAsItsDataAsks) {
  const int cars = script<game::Traffic>().count, crowd = script<game::Crowd>().count;
  // What the level's numbers ask of one street's view: a view down a street takes in a small part
  // of a city's lanes and pavements, so a moving car for every twelve of the traffic and a walker
  // for every twenty-five of the crowd, and at least one of each that the level runs at all.
  const int wantCars = cars > 0 ? (cars + 11) / 12 : 0;
  const int wantWalkers = crowd > 0 ? std::max(1, crowd / 25) : 0;
  // A player waits out the start's camera and looks down the first street, then drives towards
  // the first pick-up: the busiest of a few moments counts, as a car held at a red light or a
  // walker at a kerb is not the level's fault.
  InView most;
  for (double t = 4; t <= 8; t += 1) {
    w.runUntil(t);
    const InView n = inView();
    most.cars = std::max(most.cars, n.cars);
    most.walkers = std::max(most.walkers, n.walkers);
  }
  // Then on the way to the first pick-up, 30 m before its point, facing it: where the level's
  // route runs, and so where its traffic and crowd are to be seen.
  const SceneObject* point = level().find("Stage1/Point");
  ASSERT_NE(point, nullptr);
  const glm::vec3 at = point->transform().position(), ahead = point->transform().forward();
  SceneObject& car = *game::GameManager::instance->player;
  auto& body = car.require<engine::RigidBody>();
  body.setKinematic(true);
  body.teleport(at - ahead * 30.f + glm::vec3(0, 0.6f, 0), point->transform().rotation());
  const double arrived = w.engine->time().time;
  for (double t = 1; t <= 4; t += 1) {
    w.runUntil(arrived + t);
    const InView n = inView();
    most.cars = std::max(most.cars, n.cars);
    most.walkers = std::max(most.walkers, n.walkers);
  }
  EXPECT_GE(most.cars, wantCars) << "moving cars in view, of the level's " << cars;
  EXPECT_GE(most.walkers, wantWalkers) << "walkers in view, of the level's " << crowd;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelView, ::testing::ValuesIn(shippedLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
