/*
 * Describes a collider's fields for scene loading and ties its enabled state to its registration
 * in the physics world.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Describe.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

TAXI_DESCRIBE(Collider) {
  d.enumField("shape", &Collider::shape,
              {{"box", ColliderShape::box},
               {"sphere", ColliderShape::sphere},
               {"capsule", ColliderShape::capsule},
               {"mesh", ColliderShape::mesh}});
  d.field("size", &Collider::size);
  d.field("center", &Collider::center);
  d.field("radius", &Collider::radius);
  d.field("height", &Collider::height);
  d.field("trigger", &Collider::trigger);
  d.field("friction", &Collider::friction);
  d.field("bounciness", &Collider::bounciness);
  d.field("vertices", &Collider::vertices);
  d.field("indices", &Collider::indices);
}

// Searches upwards from the collider's own object. A switched-off body doesn't end the search:
// with one on the object and a live one on its parent, the parent's is returned.
RigidBody* Collider::attachedBody() const {
  for (const SceneObject* o = &object(); o; o = o->parent())
    if (auto* b = o->getComponent<RigidBody>(); b && b->activeAndEnabled()) return b;
  return nullptr;
}

// Without a physics world this does nothing, and onDisable() likewise.
void Collider::onEnable() {
  if (auto* w = PhysicsWorld::of(*this)) w->add(*this);
}

void Collider::onDisable() {
  if (auto* w = PhysicsWorld::of(*this)) w->remove(*this);
}

}  // namespace engine
