// Collider: the shape an object has for physics, and Contact, what a script is told when two
// solid shapes meet.
//
// A collider belongs to the first rigid body on its own object or an ancestor (the body then
// moves it); with no body above it, it is static and the scene's transform places it. A trigger
// collider is a volume: it never pushes anything, it reports entries to the scripts of both
// objects. Switching a collider off (its enabled flag or its object) takes it out of the world at
// once, so it makes no further contacts or entries.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Array.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Type.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class RigidBody;

enum class ColliderShape { box, sphere, capsule, mesh };

class Collider : public Component {
  TAXI_COMPONENT(Collider)

 public:
  ColliderShape shape = ColliderShape::box;
  glm::vec3 size{1.f};    // box: full extents in the object's local units
  glm::vec3 center{0.f};  // the shape's middle in the object's local frame
  float radius = 0.5f;    // sphere, capsule
  float height = 2.f;     // capsule: end to end along the local Y axis, caps included
  bool trigger = false;
  float friction = 0.5f;
  float bounciness = 0.f;
  // Mesh shapes: triangles given as data (three indices a triangle). With no vertices the mesh is
  // the built-in box of `size`. A mesh on a moving body collides as its convex hull.
  Array<glm::vec3> vertices;
  Array<int> indices;

  // The body that moves this collider: the first live RigidBody on this object or an ancestor.
  RigidBody* attachedBody() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  void* record_ = nullptr;  // the world's bookkeeping for this collider, while registered
};

// One new touch between two solid colliders, as one of the two objects sees it. Delivered to the
// scripts of both objects after the fixed step in which the touch began.
struct Contact {
  Ref<Collider> collider;       // this side's collider
  Ref<Collider> otherCollider;  // the collider touched
  // The object touched: the other collider's rigid body object when it has one, else the other
  // collider's own object.
  Ref<SceneObject> other;
  std::string otherTag;   // that object's tag at the moment of the touch
  glm::vec3 point{0.f};   // world position of the deepest contact point
  glm::vec3 normal{0.f};  // world direction from the other object towards this one
  float impulse = 0.f;    // total impulse of the step that began the touch, N·s
};

}  // namespace engine
