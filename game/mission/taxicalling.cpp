#include "game/mission/taxicalling.h"

#include "engine/core/Describe.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/core/soundManager.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(taxicalling) { d.field("isFemale", &taxicalling::isFemale); }

// Every entry calls again: driving out and back in is a second hail.
void taxicalling::onTriggerEntry(engine::Collider& other) {
  guard([&] {
    // The car's tag may sit on the body that carries the collider rather than on the collider's
    // own object (a collider on a child of the car).
    const engine::RigidBody* body = other.attachedBody();
    const bool player = other.object().tag == "Player" || (body && body->object().tag == "Player");
    if (!player) return;
    if (isFemale)
      soundManager::instance->femaleTaxiAudio();
    else
      soundManager::instance->maleTaxiAudio();
  });
}

}  // namespace game
