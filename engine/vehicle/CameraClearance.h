// CameraClearance: the rule that keeps a camera out of walls, shared by the follow camera
// (CarCamera) and the pick-up shot (ShotClearance). A sphere of the camera's radius is swept from
// a pivot at the car to where the camera wants to stand, against static colliders; the camera
// stands no further out than just before the first hit. It is pulled in at once and eases back
// out once the way is clear, so it never shows the inside of a wall and never jumps outwards.
#pragma once

#include <algorithm>
#include <glm/glm.hpp>

namespace engine {

class Component;

// One step of a critically damped spring (the usual smooth-damp): no overshoot, and about
// `time` seconds to close most of the gap.
template <class T>
T smoothDamp(T current, T target, T& velocity, float time, float dt) {
  const float omega = 2.f / std::max(time, 1e-3f);
  const float x = omega * dt;
  const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  const T change = current - target;
  const T temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

class CameraClearance {
 public:
  // Where the camera stands this frame: on the line from `pivot` to `want`, at most as far out
  // as the walls allow. `owner` finds the physics world; `jump` takes the allowed distance at
  // once (a new shot, a teleport). `fallback` is the way out when `want` is on the pivot.
  glm::vec3 place(const Component& owner, const glm::vec3& pivot, const glm::vec3& want,
                  float radius, float easeTime, float dt, bool jump, const glm::vec3& fallback);

 private:
  float shown_ = 0.f, shownVel_ = 0.f;  // distance from the pivot the camera actually shows
};

}  // namespace engine
