// The night look a level asks for: a NightLook in the level (the generated prefab
// scenes/prefabs/night.json) turns the scene's sun and ambient light down, darkens the fog and
// the sky, switches the city's night lights on (glowing lamp heads, light pools on the road) and
// gives the city's renderers that use the day facade texture the night one, whose lit windows
// glow. Switching it off (the level is left) puts back what it changed.
//
// It dims the scene's own DirectionalLight and SceneLighting rather than setting a flag of its
// own, so anything that asks whether it is dark (the cars' headlights) reads the light itself.
#pragma once

#include <string>

#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Type.h"

namespace engine {

class DirectionalLight;
class SceneLighting;

class NightLook : public Component {
  TAXI_COMPONENT(NightLook)

 public:
  float sunIntensity = 0.12f;
  Color sunColor{0.62f, 0.7f, 1.f, 1.f};
  Color ambientColor{0.13f, 0.15f, 0.24f, 1.f};
  Color fogColor{0.05f, 0.07f, 0.13f, 1.f};
  Color skyColor{0.01f, 0.02f, 0.06f, 1.f};
  Ref<SceneObject> city;    // whose renderers change texture
  Ref<SceneObject> lights;  // switched on with the look, off without it
  std::string dayTexture;   // a city renderer with this texture gets nightTexture, glowing
  std::string nightTexture;

  bool applied() const { return applied_; }

  void onEnable() override;
  void onDisable() override;

 private:
  bool applied_ = false;
  Ref<DirectionalLight> sun_;
  Ref<SceneLighting> lighting_;
  float dayIntensity_ = 1.f;
  Color daySunColor_, dayAmbient_, dayFog_, daySky_;
};

}  // namespace engine
