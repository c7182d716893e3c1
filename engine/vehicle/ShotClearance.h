// ShotClearance: keeps an animated camera shot out of buildings. The shot's animator moves the
// camera where the shot wants it; once every animator of the frame has moved (the end of the
// animation step, just before drawing), the camera is put back on the line from a pivot above
// its target to that place, no further out than the walls allow (CameraClearance, the follow
// camera's own rule): pulled in at once when a wall comes between, easing back out when clear.
// The rotation stays the shot's, so the view still looks where the shot looks.
//
// Without a target it follows its parent (the pick-up camera is a child of the car).
#pragma once

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Ref.h"
#include "engine/vehicle/CameraClearance.h"

namespace engine {

class ShotClearance : public AnimatedComponent {
  TAXI_COMPONENT(ShotClearance)

 public:
  Ref<SceneObject> target;  // what the shot looks at; empty: the parent
  float pivotHeight = 1.f;  // the sweep starts this far above the target's origin, m
  float radius = 0.3f;      // the camera's size against walls, m
  float easeTime = 0.25f;   // s, to ease back out once a wall is passed

  void onEnable() override;
  void advance(const Time& time) override;

 private:
  void seen(const Frustum* view) override;

  CameraClearance walls_;
  glm::vec3 wanted_{0.f}, placed_{0.f};  // where the shot wanted the camera, where it stood
  float dt_ = 0.f;
  bool fresh_ = true;  // a new shot: the allowed distance is taken at once
};

}  // namespace engine
