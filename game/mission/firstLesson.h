// firstLesson: the first level teaches the controls, one short hint at a time on the HUD, each
// moving on when the player has done what it asks: hold the gas, then steer (as the chosen
// steering mode steers: buttons, tilt or the wheel), then follow the arrows, then stop in the
// ring at the point. After the ring the hints are gone for the rest of the level.
//
// It teaches only while nothing has been passed yet (the saved "Levels" is 0) and the level
// played is the first; it writes nothing to the saved state. It sits on the HUD, which stays on
// while driving, and shows and hides `panel` and the hints in it. Every frame runs under guards:
// a missing reference hides the lesson and changes nothing else.
#pragma once

#include "engine/core/Array.h"
#include "engine/core/Script.h"

namespace game {

class firstLesson : public engine::Script {
  TAXI_COMPONENT(firstLesson)

 public:
  enum Step { gas = 0, steer = 1, arrows = 2, ring = 3, done = 4 };

  engine::Ref<engine::SceneObject> panel;  // the card the hints stand on
  engine::Ref<engine::SceneObject> gasHint;
  // One for each steering mode, in the driving package's order: buttons, tilt, wheel.
  engine::Array<engine::Ref<engine::SceneObject>> steerHints;
  engine::Ref<engine::SceneObject> arrowsHint;
  engine::Ref<engine::SceneObject> ringHint;
  float gasSeconds = 1.f;     // the gas held this long moves on to steering
  float steerSeconds = 0.5f;  // steering this long moves on to the arrows
  float ringDistance = 30.f;  // metres from the point at which the ring's hint takes over
  int step = done;            // where the lesson is; done when it does not teach

  void onSceneStart() override;
  void onFrame() override;

 private:
  void advance();
  void show();
  float held_ = 0.f;  // seconds the current step's input has been held
};

}  // namespace game
