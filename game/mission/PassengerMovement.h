// PassengerMovement: walks a passenger in a straight line to a target, on the passenger's own
// object. A boarding walk ends at the taxi with the picked-up message and the passenger hidden;
// a walk away from the taxi ends with the passenger standing idle.
#pragma once

#include "engine/core/Routine.h"
#include "engine/core/Script.h"

namespace game {

class PassengerMovement : public engine::Script {
  TAXI_COMPONENT(PassengerMovement)

 public:
  float charSpeed = 3.f;  // world units per second

  void startMovement(engine::Ref<engine::Transform> targ);      // boarding, to the taxi
  void startMovementDrop(engine::Ref<engine::Transform> targ);  // away from the taxi
  void disableCharacter();

  static constexpr float kArrived = 0.2f;  // closer than this to the target counts as there

 private:
  engine::Ref<engine::SceneObject> character;
  engine::Ref<engine::Transform> target;
  float distance = 0.f;

  void start(engine::Ref<engine::Transform> targ, bool boarding);
  engine::Routine move(double wait);
  engine::Routine moveDrop(double wait);
  engine::Routine walk(double wait, bool boarding);
};

}  // namespace game
