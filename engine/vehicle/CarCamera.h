// CarCamera: the rig that follows the driven car.
//
// It moves its own object (which carries the Camera, or has it below) every frame, after the
// fixed steps have moved the car: behind and above the car on a critically damped spring, so it
// closes the gap quickly without overshooting; it swings its heading ahead into turns (by the
// front wheels' angle and by where the car is actually going, so it looks into a slide); and it
// never goes through a wall (CameraClearance: a sphere of `radius` swept from the car to the
// camera's place against static colliders; pulled in at once, easing back out when clear).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Script.h"
#include "engine/vehicle/CameraClearance.h"

namespace engine {

class CarController;
class RigidBody;

class CarCamera : public Script {
  TAXI_COMPONENT(CarCamera)

 public:
  Ref<SceneObject> target;  // the car
  float distance = 6.5f;    // behind the car, m
  float height = 2.4f;      // above the car's origin, m
  float lookHeight = 1.f;   // the point looked at, above the car's origin
  float lookAhead = 3.f;    // and this far ahead of it
  float followTime = 0.2f;  // s, the spring's time to close most of a gap
  float turnTime = 0.35f;   // s, the same for the heading
  float steerLead = 15.f;   // degrees the view swings into a turn at full lock
  float slideLead = 0.5f;   // share of the angle between heading and motion the view follows
  float radius = 0.3f;      // the camera's size against walls, m

  // Jumps to the resting place behind the target (after a teleport, at the start).
  void snap();

  // The turn that points the view along the unit `dir`, level (no roll): yaw about y, then pitch
  // about x, as Transform::fromEuler({pitch, yaw, 0}) builds it, from the half angles' sines and
  // cosines (read off dir itself) in place of the angles and their trig.
  static glm::quat lookRotation(const glm::vec3& dir);

  void onEnable() override;
  void onFrame() override;

 private:
  void follow(float dt, bool jump);
  void findParts(const SceneObject& followed);

  glm::vec3 place_{0.f}, placeVel_{0.f};
  float yaw_ = 0.f, yawVel_ = 0.f;
  CameraClearance walls_;
  glm::vec3 lastTarget_{0.f};
  const SceneObject* followed_ = nullptr;  // compared only, never followed through
  bool placed_ = false;
  // The followed object's car and body, kept while the same object lives (the handle tells, so an
  // object freed and another made at its address is looked at afresh); components are never
  // taken off an object, and a missing one is looked for again every frame.
  Ref<const SceneObject> partsOf_;
  CarController* car_ = nullptr;
  RigidBody* body_ = nullptr;
};

}  // namespace engine
