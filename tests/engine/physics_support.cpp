/*
 * Builds a small physics scene for a test and collects what its scripts were told and which errors
 * were logged. The rig registers the component types, empties the journal that the recording
 * scripts share, adds the world to the engine and opens a scene. The builders then fill that
 * scene, and frames() advances it.
 */
#include "physics_support.h"

#include <stdexcept>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Describe.h"
#include "engine/ui/UiTypes.h"

namespace phystest {

TAXI_DESCRIBE(Touches) { d.field("fail", &Touches::fail); }

std::vector<std::string>& Touches::journal() {
  static std::vector<std::string> lines;
  return lines;
}

void Touches::onTriggerEntry(engine::Collider& other) {
  journal().push_back(object().name + " entered " + other.object().name + " [" +
                      other.object().tag + "]");
  if (fail) throw std::runtime_error("handler failed");
}

void Touches::onContact(const engine::Contact& c) {
  journal().push_back(object().name + " hit " + c.other->name + " [" + c.otherTag + "]");
  // Stored before the handler can throw, so a test can read the contact even when fail is set.
  last = c;
  if (switchOffOnHit) object().getComponent<engine::Collider>()->setEnabled(false);
  if (fail) throw std::runtime_error("handler failed");
}

PhysicsRig::PhysicsRig() {
  engine::registerCoreTypes();
  engine::registerUiTypes();
  engine::registerAudioTypes();
  engine::registerAnimTypes();
  engine::registerPhysicsTypes();
  engine::types().add<Touches>();
  Touches::journal().clear();
  engine.addModule(&world);
  engine.openScene("Test");
}

// The world is declared after the engine and so is destroyed first; taking it out here keeps the
// engine from holding a module that is gone.
PhysicsRig::~PhysicsRig() { engine.removeModule(&world); }

engine::SceneObject& PhysicsRig::box(const std::string& name, glm::vec3 pos, glm::vec3 size,
                                     const std::string& tag, float mass, bool trigger) {
  auto& o = engine.createObject(name);
  o.tag = tag;
  o.transform().setLocalPosition(pos);
  if (mass > 0.f) o.addComponent<engine::RigidBody>().mass = mass;
  auto& c = o.addComponent<engine::Collider>();
  c.size = size;
  c.trigger = trigger;
  return o;
}

engine::SceneObject& PhysicsRig::ball(const std::string& name, glm::vec3 pos, float radius,
                                      float mass) {
  auto& o = engine.createObject(name);
  o.transform().setLocalPosition(pos);
  o.addComponent<engine::RigidBody>().mass = mass;
  auto& c = o.addComponent<engine::Collider>();
  c.shape = engine::ColliderShape::sphere;
  c.radius = radius;
  return o;
}

void PhysicsRig::frames(int n) {
  // Clearing comes after the step, so a key pressed before frames(2) counts as a new press in the
  // first frame and only as held in the second.
  for (int i = 0; i < n; ++i) {
    engine.runFrame(1.0 / 60.0);
    input.beginFrame();  // as the window does before it reads the next frame's events
  }
}

std::vector<std::string> PhysicsRig::errors() const {
  std::vector<std::string> out;
  for (auto& l : platform.logLines())
    if (l.rfind("error: ", 0) == 0) out.push_back(l);
  return out;
}

}  // namespace phystest
