/*
 * Forwards the component's calls to its physics world, looked up afresh each time, so no world
 * pointer is kept here. Enabling registers the body and disabling removes it. Without a world,
 * velocities read zero, and velocity, force and impulse requests are dropped, not queued.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Describe.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

TAXI_DESCRIBE(RigidBody) {
  d.field("mass", &RigidBody::mass);
  d.field("kinematic", &RigidBody::kinematic);
  d.field("useGravity", &RigidBody::useGravity);
  d.field("drag", &RigidBody::drag);
  d.field("angularDrag", &RigidBody::angularDrag);
  d.field("centerOfMass", &RigidBody::centerOfMass);
}

void RigidBody::onEnable() {
  if (auto* w = PhysicsWorld::of(*this)) w->add(*this);
}

void RigidBody::onDisable() {
  if (auto* w = PhysicsWorld::of(*this)) w->remove(*this);
}

void RigidBody::setKinematic(bool on) {
  // Stored first because applyState receives only the component; without a world the flag is still
  // kept.
  kinematic = on;
  // At once rather than at the next step: a car stopped by a trigger reads zero speed in the same
  // handler that stopped it.
  if (auto* w = PhysicsWorld::of(*this)) w->applyState(*this);
}

glm::vec3 RigidBody::velocity() const {
  auto* w = PhysicsWorld::of(*this);
  // A body at rest gives the same zero, so callers can't tell the cases apart.
  return w ? w->velocityOf(*this) : glm::vec3(0.f);
}

glm::vec3 RigidBody::angularVelocity() const {
  auto* w = PhysicsWorld::of(*this);
  return w ? w->angularVelocityOf(*this) : glm::vec3(0.f);
}

void RigidBody::setVelocity(const glm::vec3& v) {
  if (auto* w = PhysicsWorld::of(*this)) w->setVelocityOf(*this, v, false);
}

void RigidBody::setAngularVelocity(const glm::vec3& v) {
  // The last argument picks spin (true) or linear velocity (false).
  if (auto* w = PhysicsWorld::of(*this)) w->setVelocityOf(*this, v, true);
}

void RigidBody::addForce(const glm::vec3& force) {
  // False marks a force, true an impulse.
  if (auto* w = PhysicsWorld::of(*this)) w->push(*this, force, false);
}

void RigidBody::addImpulse(const glm::vec3& impulse) {
  if (auto* w = PhysicsWorld::of(*this)) w->push(*this, impulse, true);
}

void RigidBody::teleport(const glm::vec3& position, const glm::quat& rotation) {
  // The transform moves even when there is no world to tell.
  transform().setPosition(position);
  transform().setRotation(rotation);
  if (auto* w = PhysicsWorld::of(*this)) w->teleport(*this, position, rotation);
}

}  // namespace engine
