// The scene's light: one directional light (the sun), and the scene-wide ambient light, fog and
// the strength of the soft blob shadows under cars and people. The renderer uses the first live
// one of each; without a SceneLighting it uses the defaults below, without a light only ambient.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

class DirectionalLight : public Component {
  TAXI_COMPONENT(DirectionalLight)

 public:
  // Where the light travels, in world space; (0, 0, 0) uses the object's forward instead, so a
  // scene may aim the sun by rotating its object.
  glm::vec3 direction{0.35f, -1.f, 0.45f};
  Color color{1.f, 0.97f, 0.9f, 1.f};
  float intensity = 1.f;

  glm::vec3 worldDirection() const;  // normalised
};

class SceneLighting : public Component {
  TAXI_COMPONENT(SceneLighting)

 public:
  Color ambientColor{0.42f, 0.45f, 0.5f, 1.f};
  bool fog = false;
  Color fogColor{0.7f, 0.78f, 0.85f, 1.f};
  float fogStart = 60.f;  // distances from the camera, linear in between
  float fogEnd = 300.f;
  float shadowStrength = 0.55f;  // how dark a blob shadow is right under its caster, 0..1
  // A sky drawn behind everything: fogColor at the horizon, skyColor overhead. Off, the camera's
  // background colour fills the screen.
  bool sky = false;
  Color skyColor{0.36f, 0.6f, 0.88f, 1.f};
};

// How much light the scene has, as one number: the sun's brightness (its intensity times its
// colour's luminance) plus the ambient light's luminance; about 1.4 with the defaults at noon.
// Either may be null: no sun gives none, no SceneLighting the default ambient. Lamps that come
// on at night (headlights) compare it with a threshold of their own.
float sceneLightLevel(const DirectionalLight* sun, const SceneLighting* lighting);

}  // namespace engine
