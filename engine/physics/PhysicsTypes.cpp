/*
 * Adds the RigidBody and Collider component types to the registry that types() returns.
 */
#include "engine/core/Type.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

void registerPhysicsTypes() {
  auto& t = types();
  t.add<RigidBody>();
  t.add<Collider>();
}

}  // namespace engine
