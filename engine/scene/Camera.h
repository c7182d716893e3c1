// Camera: where the scene is seen from. The renderer draws through the first live one (active and
// enabled, in scene order); switching it off hands the view to the next.
#pragma once

#include <array>
#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

// The six planes of a view, from its combined view-projection matrix; a point is inside when it is
// on the positive side of all of them. The renderer culls its moving renderers with it, and the
// animators that skip their parts off screen ask it the very same question.
struct Frustum {
  std::array<glm::vec4, 6> planes;
  std::array<float, 6> lengths;  // of each plane's normal, as the test scales the radius by it

  static Frustum of(const glm::mat4& viewProjection);
  // False when the sphere lies wholly outside one of the planes.
  bool sphereVisible(glm::vec3 centre, float radius) const {
    for (std::size_t i = 0; i < planes.size(); ++i)
      if (glm::dot(glm::vec3(planes[i]), centre) + planes[i].w < -radius * lengths[i]) return false;
    return true;
  }
};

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
  // What this camera takes in on a screen of that width over height.
  Frustum frustum(float aspect) const {
    return Frustum::of(projectionMatrix(aspect) * viewMatrix());
  }

  // The camera `engine`'s scene is drawn through: its first live camera in scene order (the
  // long-lived objects first, then the scene's, each tree depth first), as the renderer picks it;
  // null when there is none. Cheap with one live camera, whatever the size of the scene: live
  // cameras list themselves.
  static const Camera* drawing(const Engine& engine);

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
