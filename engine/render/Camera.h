// Camera: where the scene is seen from. The renderer draws through the first live one (active and
// enabled, in scene order); switching it off hands the view to the next.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

class Camera : public Component {
  TAXI_COMPONENT(Camera)

 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.f;
  Color backgroundColor{0.55f, 0.72f, 0.9f, 1.f};  // what the screen shows where nothing is drawn

  // World to view, from the object's world position and rotation (its scale is ignored).
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix(float aspect) const;
};

}  // namespace engine
