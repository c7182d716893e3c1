/*
 * Splits the line from pivot to camera into a direction and a length and limits only the length.
 * The direction follows each request immediately, while the length is remembered between calls.
 */
#include "engine/vehicle/CameraClearance.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

glm::vec3 CameraClearance::place(const Component& owner, const glm::vec3& pivot,
                                 const glm::vec3& want, float radius, float easeTime, float dt,
                                 bool jump, const glm::vec3& fallback) {
  glm::vec3 out = want - pivot;
  const float full = glm::length(out);
  float allowed = full;
  if (full > 1e-4f) {
    out /= full;
    if (auto* world = PhysicsWorld::of(owner))
      if (auto hit = world->sphereCast(pivot, want, radius, QueryScope::staticOnly))
        allowed = std::max(hit->distance - 0.05f, 0.f);
  } else {
    out = fallback;
  }
  if (jump || allowed < shown_) {
    shown_ = allowed;  // pulled in at once
    shownVel_ = 0.f;
  } else {
    // The outer minimum keeps the eased distance from ever passing what this frame's sweep allows.
    shown_ = std::min(smoothDamp(shown_, allowed, shownVel_, easeTime, dt), allowed);
  }
  return pivot + out * shown_;
}

}  // namespace engine
