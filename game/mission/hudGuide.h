// hudGuide: the HUD's guide to the next point while driving: the car's speed, an arrow that
// points from the car's heading towards the current point, and how far away that point is. The
// arrows on the road only show the route near the car; this shows where the point is.
//
// The current point is the first PickPoint of GameManager's `pickdrop`. The guide is hidden
// while there is none to drive to: no stage, a stage without an active point, the point the taxi
// has already reached (its pick-up or drop-off is playing), and once the level is complete.
//
// It sits on an object that stays on while driving (the HUD) and shows and hides `guide`, so it
// keeps looking while the guide is hidden. Every frame runs under guards: a missing reference
// hides the guide and changes nothing else.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Script.h"
#include "engine/ui/Widgets.h"

namespace game {

class hudGuide : public engine::Script {
  TAXI_COMPONENT(hudGuide)

 public:
  engine::Ref<engine::SceneObject> guide;      // shown only while there is a point to drive to
  engine::Ref<engine::TextLabel> speedTxt;     // the car's speed in km/h
  engine::Ref<engine::SceneObject> compass;    // the arrow picture, turned towards the point
  engine::Ref<engine::TextLabel> distanceTxt;  // "120 m"
  float arrowTurn = 0.f;  // degrees (clockwise on screen) that make the picture point straight up

  void onFrame() override;

  // Degrees from the heading `forward` to the direction `toPoint`, on the ground: positive to the
  // right (clockwise seen from above), in [-180, 180). 0 when either has no length on the ground.
  static float bearing(const glm::vec3& forward, const glm::vec3& toPoint);
  // A distance in metres as the guide shows it: "120 m", from 1 km on "1.2 km".
  static std::string distanceText(float metres);

 private:
  // The point to drive to and the car, or false when there is none (or a reference is missing).
  bool target(glm::vec3& point, engine::SceneObject*& car) const;
};

}  // namespace game
