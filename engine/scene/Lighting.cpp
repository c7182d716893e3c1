#include "engine/scene/Lighting.h"

#include "engine/core/Describe.h"

namespace engine {

TAXI_DESCRIBE(DirectionalLight) {
  d.field("direction", &DirectionalLight::direction);
  d.field("color", &DirectionalLight::color);
  d.field("intensity", &DirectionalLight::intensity);
}

glm::vec3 DirectionalLight::worldDirection() const {
  glm::vec3 dir = direction;
  if (glm::dot(dir, dir) < 1e-8f) dir = transform().forward();
  if (glm::dot(dir, dir) < 1e-8f) dir = glm::vec3(0, -1, 0);
  return glm::normalize(dir);
}

TAXI_DESCRIBE(SceneLighting) {
  d.field("ambientColor", &SceneLighting::ambientColor);
  d.field("fog", &SceneLighting::fog);
  d.field("fogColor", &SceneLighting::fogColor);
  d.field("fogStart", &SceneLighting::fogStart);
  d.field("fogEnd", &SceneLighting::fogEnd);
  d.field("shadowStrength", &SceneLighting::shadowStrength);
  d.field("sky", &SceneLighting::sky);
  d.field("skyColor", &SceneLighting::skyColor);
}

}  // namespace engine
