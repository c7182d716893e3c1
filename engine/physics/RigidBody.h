// RigidBody: makes an object (and the colliders on it and below it) move under physics.
//
// A dynamic body is moved by the world each fixed step and its transform follows. A kinematic
// body stays where the scene puts it: physics no longer moves it, but moving its transform moves
// it, and it still pushes dynamic bodies and enters triggers. setKinematic(true) stops a moving
// body where it is; setKinematic(false) hands it back to physics, at rest.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/Type.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class RigidBody : public Component {
  TAXI_COMPONENT(RigidBody)

 public:
  float mass = 1.f;  // kg
  bool kinematic = false;
  bool useGravity = true;
  float drag = 0.f;             // fraction of linear velocity lost per second, 0..1
  float angularDrag = 0.05f;    // the same for spin
  glm::vec3 centerOfMass{0.f};  // in the object's local frame; cars keep it low to stay upright

  // Stops the body where it is (zero velocity) and keeps physics off it; clearing it hands the
  // body back to physics at rest.
  void setKinematic(bool on);
  bool isKinematic() const { return kinematic; }

  // World velocity in m/s; zero while the body is not in a world.
  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;  // rad/s, world axes
  void setAngularVelocity(const glm::vec3& w);
  float speed() const { return glm::length(velocity()); }
  // A push through the centre of mass for this step (N), or a change of momentum at once (N·s).
  void addForce(const glm::vec3& force);
  void addImpulse(const glm::vec3& impulse);
  // Moves the body and its object to a world pose at rest (no velocity left).
  void teleport(const glm::vec3& position, const glm::quat& rotation);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  void* record_ = nullptr;  // the world's bookkeeping for this body, while registered
};

}  // namespace engine
