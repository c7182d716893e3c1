/*
 * Builds the view matrix from the object's transform and the projection matrix from the camera's
 * fields, forcing unusable values into range on each call without changing the fields.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

TAXI_DESCRIBE(Camera) {
  d.field("fieldOfView", &Camera::fieldOfView);
  d.field("nearClip", &Camera::nearClip);
  d.field("farClip", &Camera::farClip);
  d.field("backgroundColor", &Camera::backgroundColor);
}

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const glm::quat r = t.rotation();
  const glm::vec3 eye = t.position();
  // Left-handed: +Z is where the camera looks, +X the right of the screen.
  return glm::lookAtLH(eye, eye + r * glm::vec3(0, 0, 1), r * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  const float fov = std::clamp(fieldOfView, 1.f, 179.f);
  const float nearZ = std::max(nearClip, 0.001f);
  // Equal near and far planes would divide by zero; near 0.3 with far 0.1 gives far 0.303.
  const float farZ = std::max(farClip, nearZ * 1.01f);
  return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-3f), nearZ, farZ);
}

}  // namespace engine
