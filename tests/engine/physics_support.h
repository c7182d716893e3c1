// Shared pieces of the physics and vehicle tests: an engine with a physics world over a
// controlled platform and an input state, a few builders for bodies and colliders, and a script
// that writes every trigger entry and contact it receives to one journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/ControlledPlatform.h"

namespace phystest {

// "Self entered Other [tag]" / "Self hit Other [tag]", in the order they were delivered.
class Touches : public engine::Script {
  TAXI_COMPONENT(Touches)

 public:
  static std::vector<std::string>& journal();
  bool fail = false;            // throws from its handlers, after writing its line
  bool switchOffOnHit = false;  // disables the first collider of its object at a contact

  void onTriggerEntry(engine::Collider& other) override;
  void onContact(const engine::Contact& c) override;
  engine::Contact last;
};

// An engine with a physics world, an empty scene "Test" and an empty journal.
class PhysicsRig {
 public:
  PhysicsRig();
  ~PhysicsRig();

  // A box collider on a new object; with mass > 0 it also gets a rigid body.
  engine::SceneObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size,
                           const std::string& tag = "", float mass = 0.f, bool trigger = false);
  engine::SceneObject& ball(const std::string& name, glm::vec3 pos, float radius, float mass);
  // 60 frames a second of game time, each one fixed step; input edges cleared after each.
  void frames(int n);
  std::vector<std::string> errors() const;

  engine::ControlledPlatform platform;
  engine::Input input;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr, &input}};
  engine::PhysicsWorld world{engine};
};

class PhysicsTest : public ::testing::Test, public PhysicsRig {};

}  // namespace phystest
