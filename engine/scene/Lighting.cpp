/*
 * Supplies the sun's travel direction and a single brightness figure, and registers the light
 * components' fields for loading by name. Both functions work from current field values and keep
 * no results between calls, so edits show at once.
 */
#include "engine/scene/Lighting.h"

#include <algorithm>

#include "engine/core/Describe.h"

namespace engine {

TAXI_DESCRIBE(DirectionalLight) {
  d.field("direction", &DirectionalLight::direction);
  d.field("color", &DirectionalLight::color);
  d.field("intensity", &DirectionalLight::intensity);
}

glm::vec3 DirectionalLight::worldDirection() const {
  glm::vec3 dir = direction;
  // This compares a squared length, so vectors shorter than 1e-4 count as unset. The last
  // fallback, straight down, keeps normalize from dividing by zero.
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

namespace {

float luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

float sceneLightLevel(const DirectionalLight* sun, const SceneLighting* lighting) {
  // Built once, on the first call, so the fallback ambient always matches the component's own
  // initial value.
  static const SceneLighting defaults;
  const float ambient = luminance((lighting ? *lighting : defaults).ambientColor);
  // A negative intensity counts as zero, so a sun can't pull the level below the ambient.
  return ambient + (sun ? std::max(sun->intensity, 0.f) * luminance(sun->color) : 0.f);
}

}  // namespace engine
