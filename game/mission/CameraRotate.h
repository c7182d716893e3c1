// CameraRotate: circles a camera round a fixed point at a steady angular speed, looking at it.
// On low-end devices it switches off the costly reflection object.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Script.h"

namespace game {

class CameraRotate : public engine::Script {
  TAXI_COMPONENT(CameraRotate)

 public:
  engine::Ref<engine::SceneObject> reflectionObject;
  engine::Ref<engine::SceneObject> target;
  float speedMod = 1.f;  // times the base speed

  static constexpr float kDegreesPerSecond = 20.f;

  void onSceneStart() override;
  void onFrame() override;

 private:
  glm::vec3 point{0.f};  // the centre: where `target` was at the scene start
};

}  // namespace game
