#include "game/mission/PassengerMovement.h"

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "game/mission/GameManager.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(PassengerMovement) {
  d.field("charSpeed", &PassengerMovement::charSpeed);
  d.op("disableCharacter", &PassengerMovement::disableCharacter);
}

namespace {
engine::Animator& animatorOf(const engine::SceneObject& character) {
  if (auto* a = character.getComponentInChildren<engine::Animator>()) return *a;
  throw engine::MissingReference("'" + character.path() + "' has no Animator");
}
}  // namespace

void PassengerMovement::startMovement(engine::Ref<engine::Transform> targ) {
  guard([&] { start(targ, true); });
}

void PassengerMovement::startMovementDrop(engine::Ref<engine::Transform> targ) {
  guard([&] { start(targ, false); });
}

void PassengerMovement::start(engine::Ref<engine::Transform> targ, bool boarding) {
  character = object().ref();
  target = targ;
  animatorOf(*character).setBool("Walk", true);  // no animator: no walk
  // One walk at a time: a point entered again sends its passengers again, and two walks at once
  // would move the passenger at twice the speed and arrive twice.
  stopAllRoutines();
  startRoutine(boarding ? move(0.2) : moveDrop(1.1));
}

engine::Routine PassengerMovement::move(double wait) { return walk(wait, true); }
engine::Routine PassengerMovement::moveDrop(double wait) { return walk(wait, false); }

// One step every second frame: the 0.01 s wait ends at the next frame and the walk's fresh
// start (a wait of 0 s) takes one more. Each step covers that frame's game time at charSpeed,
// so at time scale 0 the passenger stands.
engine::Routine PassengerMovement::walk(double wait, bool boarding) {
  co_await engine::waitSeconds(wait);
  for (;;) {
    bool arrived = false;
    const bool ok = guard([&] {
      engine::Transform& me = character->transform();
      const glm::vec3 to = target->position();  // read each step: the taxi may move
      distance = glm::distance(me.position(), to);
      if (distance > kArrived) {
        const float step = static_cast<float>(object().engine().time().deltaTime) * charSpeed;
        me.setPosition(engine::Transform::moveTowards(me.position(), to, step));
        return;
      }
      arrived = true;
      if (boarding) {
        GameManager::instance->activateFade();
        schedule(&PassengerMovement::disableCharacter, 0.2);
      } else {
        auto& anim = animatorOf(*character);
        anim.setBool("Walk", false);
        anim.setBool("Idle", true);
      }
    });
    if (!ok || arrived) co_return;
    co_await engine::waitSeconds(0.01);
    co_await engine::waitSeconds(0);
  }
}

void PassengerMovement::disableCharacter() {
  guard([&] { character->setActive(false); });
}

}  // namespace game
