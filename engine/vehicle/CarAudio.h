// CarAudio: a car's own sounds, on the car object.
//
// The engine note loops and follows the car: its pitch and loudness rise with the speed (as a
// share of the car's top speed) and with the throttle. The tyres squeal while the car brakes hard
// at speed, corners hard or slides sideways; a contact is a bump or, hit hard enough, a crash,
// louder the harder the hit; the horn sounds on the H key (the car being driven) and on horn() (the
// HUD's horn button through DrivingControls::horn, a script). Every sound is an AudioSource on a
// child object named in the car's data, so the global audio pause silences them with the rest.
//
// A traffic car sets `traffic`: it is heard from the car being driven, fading to silence at
// hearingDistance, and its engine follows its own speed whether or not a CarController drives it
// (a car moved along the lanes by a script measures its speed from its own motion); its horn is
// horn(), for the traffic's script to call.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Script.h"

namespace engine {

class AudioSource;
class CarController;

class CarAudio : public Script {
  TAXI_COMPONENT(CarAudio)

 public:
  // The sources: child objects, each with an AudioSource (the engine and squeal ones loop).
  Ref<SceneObject> engineSound, squealSound, bumpSound, crashSound, hornSound;

  // ---- tuning, from the car's data ----
  float idlePitch = 0.7f;       // the engine standing still
  float topPitch = 1.9f;        // at top speed
  float throttlePitch = 0.15f;  // added at full throttle
  float idleVolume = 0.35f;     // standing still, off the throttle
  float fullVolume = 0.8f;      // at top speed or full throttle
  float topSpeed = 0.f;         // km/h the engine note tops out at; 0 takes the CarController's
  float squealSlip = 3.5f;      // m/s the tyres slide sideways before they squeal
  float squealTurn = 13.f;      // m/s² of cornering (speed times turn rate) that makes them squeal
  float squealSpeed = 25.f;     // km/h above which a hard brake squeals
  float bumpImpulse = 150.f;    // N·s: a lighter touch makes no sound
  float crashImpulse = 3000.f;  // N·s: from here a hit is a crash, at full loudness
  bool traffic = false;         // heard from the car being driven, fading with distance
  float hearingDistance = 45.f;  // m: a traffic car further away is silent

  // Sounds the horn (again from its start while it is still sounding).
  void horn();

  // What the sounds follow, for the tests and the driver.
  float enginePitch() const { return pitch_; }
  float engineVolume() const { return volume_; }
  bool squealing() const { return squealing_; }
  float speedKmh() const { return speed_; }
  // 1 for the car being driven and any car within reach of its ears; less the further a traffic
  // car is, 0 beyond hearingDistance.
  float distanceGain() const;
  // A contact's loudness: 0 below bumpImpulse, rising to 1 at crashImpulse.
  float impactLoudness(float impulse) const;
  bool isCrash(float impulse) const { return impulse >= crashImpulse; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onContact(const Contact& contact) override;

 private:
  AudioSource* source(const Ref<SceneObject>& o) const;
  void measure();  // speed_, throttle_, slip_ and turn_ for this frame
  void updateEngine(float gain);
  void updateSqueal(float gain);

  float speed_ = 0.f;     // km/h
  float throttle_ = 0.f;  // 0..1, pressing on
  float slip_ = 0.f;      // m/s sideways
  float turn_ = 0.f;      // m/s² of cornering
  bool braking_ = false;  // braking hard
  float pitch_ = 1.f, volume_ = 0.f;
  bool squealing_ = false;
  bool havePosition_ = false;
  glm::vec3 lastPosition_{0.f};
};

}  // namespace engine
