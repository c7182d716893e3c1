/*
 * Runs the lesson as a small state machine held in `step`. onSceneStart() picks the first step or
 * none, then each frame advance() may move it on and show() makes the panel and hints match. The
 * show() after the step turns to done is what hides the panel, since later frames return at once.
 */
#include "game/mission/firstLesson.h"

#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/core/SavedKeys.h"
#include "game/mission/GameManager.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(firstLesson) {
  d.field("panel", &firstLesson::panel);
  d.field("gasHint", &firstLesson::gasHint);
  d.field("steerHints", &firstLesson::steerHints);
  d.field("arrowsHint", &firstLesson::arrowsHint);
  d.field("ringHint", &firstLesson::ringHint);
  d.field("gasSeconds", &firstLesson::gasSeconds);
  d.field("steerSeconds", &firstLesson::steerSeconds);
  d.field("ringDistance", &firstLesson::ringDistance);
  d.field("step", &firstLesson::step);
}

void firstLesson::onSceneStart() {
  // Set before the guarded read, so the lesson stays off if that read fails.
  step = done;
  guard([&] {
    const auto& state = object().engine().savedState();
    // The level the loader plays: the saved one, or its first value when there is none yet.
    const int level = saved::level.exists(state) ? saved::level.get(state)
                                                 : saved::level.firstValue().value_or(0);
    if (saved::Levels.get(state) == 0 && level == 1) step = gas;
  });
  held_ = 0.f;
  show();
}

void firstLesson::onFrame() {
  if (step == done) return;
  guard([&] { advance(); });
  show();
}

void firstLesson::advance() {
  GameManager& gm = *GameManager::instance;
  if (gm.isComplete) {
    step = done;
    return;
  }
  engine::SceneObject& car = *gm.player;
  const float dt = static_cast<float>(object().engine().time().deltaTime);
  // Counts an unbroken hold: letting go for one frame sets held_ back to 0, so 0.6 s of gas, a
  // release and 0.6 s more do not make the 1 s needed. Clearing it on success starts the next step
  // from zero.
  auto holds = [&](bool pressed, float seconds, int next) {
    held_ = pressed ? held_ + dt : 0.f;
    if (held_ >= seconds) {
      step = next;
      held_ = 0.f;
    }
  };
  switch (step) {
    case gas: {
      const auto& c = car.require<engine::CarController>();
      holds(c.throttleInput() > 0.5f, gasSeconds, steer);
      break;
    }
    case steer: {
      const auto& c = car.require<engine::CarController>();
      // The absolute value lets steering to either side count.
      holds(std::abs(c.steerInput()) > 0.5f, steerSeconds, arrows);
      break;
    }
    case arrows:
    // Both steps share this code so that reaching the point ends the lesson even if the ring's
    // hint never came up.
    case ring: {
      // The first point of the chain: near it the ring's hint takes over, and once the taxi
      // stops in it (its pick-up starts) the lesson is over.
      engine::SceneObject* stage = gm.pickdrop.live();
      PickPoint* point = stage ? PickPoint::findOn(*stage) : nullptr;
      const auto* taxi = car.getComponent<PlayerCollision>();
      if (!point || (taxi && taxi->lastPoint() == &point->object())) {
        step = done;
        break;
      }
      const glm::vec3 to = point->object().transform().position() - car.transform().position();
      // Flat distance: 18 m by 24 m is exactly 30 and counts. The step never goes back to arrows
      // if the taxi drives off again.
      if (step == arrows && std::hypot(to.x, to.z) <= ringDistance) step = ring;
      break;
    }
    default:
      break;
  }
}

void firstLesson::show() {
  const int mode = engine::VehicleSettings::mobileControllerMode;
  auto set = [](engine::Ref<engine::SceneObject>& o, bool on) {
    // Each object has its own guard, so one missing hint does not keep the others from being
    // switched.
    guard([&] {
      if (o->activeSelf() != on) o->setActive(on);
    });
  };
  set(panel, step != done);
  set(gasHint, step == gas);
  // The mode is read on every call, so changing it during this step swaps the hint; a mode with no
  // entry shows none.
  for (int i = 0; i < steerHints.size(); ++i) set(steerHints[i], step == steer && i == mode);
  set(arrowsHint, step == arrows);
  set(ringHint, step == ring);
}

}  // namespace game
