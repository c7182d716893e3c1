// PlayerCollision: the taxi's trigger and contact handler, on the car object. Driving into a
// pick-up or drop-off point stops the car, plays the camera shot and, after it, starts the
// point's passengers; hits on obstacles and pedestrians count towards failing the level, and
// each is felt as a short vibration (a crash as a longer one).
#pragma once

#include "engine/core/Script.h"

namespace game {

class PlayerCollision : public engine::Script {
  TAXI_COMPONENT(PlayerCollision)

 public:
  engine::Ref<engine::Transform> taxiPoint;     // where passengers board and get out
  engine::Ref<engine::SceneObject> camanim;     // the pick-up / drop-off camera, with an Animator
  engine::Ref<engine::SceneObject> maincamera;  // the driving camera, with a Camera
  int failIndex = 0;                            // obstacle hits in this level; read for the stars

  void onTriggerEntry(engine::Collider& other) override;
  void onContact(const engine::Contact& contact) override;

  void camAnimPlay();
  void showDefaultCamera();
  void movePickPassanger();
  void moveDropPassanger();

  static constexpr int kHitsAllowed = 5;
  // How long the device shakes on a hit and on a crash, in milliseconds.
  static constexpr int kHitPulseMs = 90;
  static constexpr int kCrashPulseMs = 260;

  // The point last entered, while it still exists (the HUD's guide stops pointing at it).
  const engine::SceneObject* lastPoint() const { return collided.live(); }

 private:
  engine::Ref<engine::SceneObject> collided;  // the point last entered
  void rumble(const engine::Contact& contact);
  void enterPoint(engine::SceneObject& point, void (PlayerCollision::*then)(), double after);
};

}  // namespace game
