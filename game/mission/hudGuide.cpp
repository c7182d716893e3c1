/*
 * Each frame finds the point to drive to and the car, shows or hides the guide to match, then
 * writes the arrow, distance and speed. The lookup has to come first, because the later steps use
 * the point and car it fills in. Nothing is kept between frames, so a new stage or a finished
 * level shows on the next one.
 */
#include "game/mission/hudGuide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Wrap.h"
#include "engine/core/Describe.h"
#include "engine/physics/RigidBody.h"
#include "game/mission/GameManager.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(hudGuide) {
  d.field("guide", &hudGuide::guide);
  d.field("speedTxt", &hudGuide::speedTxt);
  d.field("compass", &hudGuide::compass);
  d.field("distanceTxt", &hudGuide::distanceTxt);
  d.field("arrowTurn", &hudGuide::arrowTurn);
}

float hudGuide::bearing(const glm::vec3& forward, const glm::vec3& toPoint) {
  const glm::vec2 f(forward.x, forward.z), p(toPoint.x, toPoint.z);
  if (glm::length(f) < 1e-6f || glm::length(p) < 1e-6f) return 0.f;
  // The ground's heading is atan2(x, z): +z ahead, +x to the right.
  const float a = std::atan2(p.x, p.y) - std::atan2(f.x, f.y);
  // The raw difference can pass half a turn: a heading of 170 and a point at -170 give -340, which
  // wraps to 20, a slight right.
  return engine::wrapDegrees(glm::degrees(a));
}

std::string hudGuide::distanceText(float metres) {
  // Rounding comes before the unit is chosen, so 999.6 becomes 1000 and reads "1.0 km", not "1000
  // m". Negative input counts as 0.
  const long whole = std::lround(std::max(metres, 0.f));
  if (whole < 1000) return std::to_string(whole) + " m";
  char km[32];
  std::snprintf(km, sizeof km, "%.1f km", static_cast<double>(metres) / 1000.0);
  return km;
}

bool hudGuide::target(glm::vec3& point, engine::SceneObject*& car) const {
  GameManager& gm = *GameManager::instance;
  if (gm.isComplete) return false;
  engine::SceneObject* stage = gm.pickdrop.live();
  if (!stage || !stage->activeInHierarchy()) return false;
  PickPoint* found = PickPoint::findOn(*stage);
  if (!found || !found->object().activeInHierarchy()) return false;
  // Set before the last check, so `car` may be filled in even when the result is false; `point` is
  // written only on success.
  car = &*gm.player;
  // At the point already: its pick-up or drop-off plays until the chain moves on.
  if (const auto* taxi = car->getComponent<PlayerCollision>();
      taxi && taxi->lastPoint() == &found->object())
    return false;
  point = found->object().transform().position();
  return true;
}

void hudGuide::onFrame() {
  glm::vec3 point{0.f};
  engine::SceneObject* car = nullptr;
  bool show = false;
  // `show` starts false, so a lookup that fails partway hides the guide.
  guard([&] { show = target(point, car); });
  guard([&] {
    if (guide->activeSelf() != show) guide->setActive(show);
  });
  if (!show) return;
  guard([&] {
    const engine::Transform& t = car->transform();
    const glm::vec3 to = point - t.position();
    // The UI draws a positive z turn clockwise, as the bearing runs.
    compass->transform().setLocalRotation(
        engine::Transform::fromEuler({0.f, 0.f, arrowTurn + bearing(t.forward(), to)}));
    // Height is left out: 30 m ahead and 40 m to the right reads "50 m" on any slope.
    distanceTxt->text = distanceText(std::hypot(to.x, to.z));
  });
  // Guarded apart from the arrow and distance, so a failure there still lets the speed update.
  guard([&] {
    const float kmh = car->require<engine::RigidBody>().speed() * 3.6f;
    speedTxt->text = std::to_string(std::lround(kmh));
  });
}

}  // namespace game
