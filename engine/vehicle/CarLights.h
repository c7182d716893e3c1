// CarLights: a car's brake lights and headlights, on the car object beside its CarController.
//
// The brake lights (a MeshRenderer, the model's tail-light part) take their bright colour and
// glow while the car brakes, by the brake or by the pedal held against the way it rolls, and
// their dim colour otherwise. The headlights' lenses glow and the pools of light they throw on
// the road are shown while the scene is dark: when its light level (sceneLightLevel(), from the
// first live sun and SceneLighting) is below `darkBelow`, so a scene made darker for a night
// drive turns them on with nothing else to tell. Colours and the threshold come from the car data.
#pragma once

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/core/Script.h"

namespace engine {

class CarController;
class DirectionalLight;
class SceneLighting;

class CarLights : public Script {
  TAXI_COMPONENT(CarLights)

 public:
  Ref<SceneObject> tailLights;  // carries the MeshRenderer lit while braking
  Ref<SceneObject> headLights;  // carries the lenses' MeshRenderer, lit in the dark
  Ref<SceneObject> beams;       // the pools of light on the road: shown in the dark only
  Color tailColor{0.45f, 0.04f, 0.04f, 1.f};
  float tailEmission = 0.3f;
  Color brakeColor{1.f, 0.1f, 0.08f, 1.f};
  float brakeEmission = 1.f;
  Color headOffColor{0.78f, 0.8f, 0.78f, 1.f};
  float headOffEmission = 0.2f;
  Color headOnColor{1.f, 0.96f, 0.8f, 1.f};
  float headOnEmission = 1.f;
  float darkBelow = 0.7f;      // the scene's light level under which the headlights are on
  float brakingAbove = 0.05f;  // how hard the car must brake to light the brake lights

  bool braking() const { return braking_; }
  bool headlightsOn() const { return headlightsOn_; }

  void onEnable() override;
  void onFrame() override;

 private:
  float lightLevel();
  void show(const Ref<SceneObject>& part, const Color& color, float emission) const;

  CarController* car_ = nullptr;
  // The scene's sun and lighting, looked up again only when the tree changes.
  uint64_t treeSeen_ = ~0ull;
  std::weak_ptr<Component> sun_, lighting_;
  bool braking_ = false, headlightsOn_ = false;
};

}  // namespace engine
