/*
 * Turns a car's motion and contacts into volumes, pitches and play or stop calls on its audio
 * sources. Each frame the motion is measured first, because the engine and squeal updates read the
 * speed, throttle, slip and cornering it stores. One distance gain, computed once per frame,
 * scales both. Contacts and the horn arrive separately and work out their own gain when they
 * start.
 */
#include "engine/vehicle/CarAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"

namespace engine {

TAXI_DESCRIBE(CarAudio) {
  d.field("engineSound", &CarAudio::engineSound);
  d.field("squealSound", &CarAudio::squealSound);
  d.field("bumpSound", &CarAudio::bumpSound);
  d.field("crashSound", &CarAudio::crashSound);
  d.field("hornSound", &CarAudio::hornSound);
  d.field("idlePitch", &CarAudio::idlePitch);
  d.field("topPitch", &CarAudio::topPitch);
  d.field("throttlePitch", &CarAudio::throttlePitch);
  d.field("idleVolume", &CarAudio::idleVolume);
  d.field("fullVolume", &CarAudio::fullVolume);
  d.field("topSpeed", &CarAudio::topSpeed);
  d.field("squealSlip", &CarAudio::squealSlip);
  d.field("squealTurn", &CarAudio::squealTurn);
  d.field("squealSpeed", &CarAudio::squealSpeed);
  d.field("bumpImpulse", &CarAudio::bumpImpulse);
  d.field("crashImpulse", &CarAudio::crashImpulse);
  d.field("traffic", &CarAudio::traffic);
  d.field("hearingDistance", &CarAudio::hearingDistance);
  d.op("horn", &CarAudio::horn);
}

namespace {
// Below this a car is standing, whatever its tyres say.
constexpr float kRollingKmh = 10.f;
}  // namespace

// Null when the object or its AudioSource is missing, which the engine and squeal updates accept
// by staying silent.
AudioSource* CarAudio::source(const Ref<SceneObject>& o) const {
  SceneObject* s = o.live();
  return s ? s->getComponent<AudioSource>() : nullptr;
}

// With the default hearing distance of 45 m, a traffic car 15 m away has a share of 2/3 and a gain
// of about 0.44. With no driven car there is no listener to measure from, so the gain is 1.
float CarAudio::distanceGain() const {
  if (!traffic) return 1.f;
  const CarController* driven = CarController::active();
  if (!driven || &driven->object() == &object()) return 1.f;
  const float d =
      glm::length(driven->object().transform().position() - object().transform().position());
  const float share = std::clamp(1.f - d / std::max(hearingDistance, 1e-3f), 0.f, 1.f);
  return share * share;  // falls off quickly, as loudness does with distance
}

float CarAudio::impactLoudness(float impulse) const {
  if (impulse < bumpImpulse) return 0.f;
  const float span = std::max(crashImpulse - bumpImpulse, 1e-3f);
  // A bump at the threshold is still heard; a crash is at full loudness.
  return std::clamp(0.35f + 0.65f * (impulse - bumpImpulse) / span, 0.f, 1.f);
}

void CarAudio::horn() {
  guard([&] {
    AudioSource& h = hornSound->require<AudioSource>();
    // The distance is taken once, at the start; a horn already sounding keeps this volume as the
    // cars move.
    h.setVolume(distanceGain());
    h.play();
  });
}

void CarAudio::onEnable() {
  // Forgetting the old position keeps a move made while disabled from being read as one frame's
  // enormous speed.
  havePosition_ = false;
  squealing_ = false;
}

void CarAudio::onDisable() {
  // The sources are on children, which fall silent with the car; only this side's state goes.
  squealing_ = false;
  havePosition_ = false;
}

void CarAudio::measure() {
  const glm::vec3 here = object().transform().position();
  const CarController* car = object().getComponent<CarController>();
  const RigidBody* body = car ? car->body() : nullptr;
  glm::vec3 velocity{0.f};
  if (body) {
    velocity = body->velocity();
  } else {
    // Moved by a script: the speed is how far it went this frame.
    const double dt = object().engine().time().deltaTime;
    // The first frame after enabling has no earlier position, so the speed stays 0. Later, 0.2 m
    // in 0.02 s is 10 m/s, stored below as 36 km/h.
    if (havePosition_ && dt > 0) velocity = (here - lastPosition_) / float(dt);
  }
  lastPosition_ = here;
  havePosition_ = true;
  speed_ = glm::length(velocity) * 3.6f;
  // Only the part of the velocity along the car's own right axis counts as slip, so driving
  // straight gives 0 at any speed.
  const glm::vec3 right = object().transform().rotation() * glm::vec3(1.f, 0.f, 0.f);
  slip_ = std::abs(glm::dot(velocity, right));
  // Cornering: what the tyres must hold, the speed times how fast the car turns.
  turn_ = body ? glm::length(velocity) * std::abs(body->angularVelocity().y) : 0.f;
  throttle_ = 0.f;
  braking_ = false;
  if (car) {
    const float forward = car->forwardSpeedKmh();
    const float t = car->throttleInput();
    // Pressing on: forwards, or backwards once reversing; a backward push while rolling
    // forwards is the brake pedal.
    throttle_ = forward >= -1.f ? std::max(t, 0.f) : std::max(-t, 0.f);
    // A backward push counts as braking only above 2 km/h forwards; slower than that it is the
    // start of reversing.
    braking_ = car->brakeInput() > 0.5f || (t < -0.5f && forward > 2.f);
  }
}

void CarAudio::updateEngine(float gain) {
  const CarController* car = object().getComponent<CarController>();
  // The component's own value wins, then the controller's, then 100 km/h for a scripted car with
  // neither.
  const float top = topSpeed > 0.f ? topSpeed : (car ? car->topSpeed : 100.f);
  const float share = std::clamp(speed_ / std::max(top, 1.f), 0.f, 1.f);
  pitch_ = idlePitch + (topPitch - idlePitch) * share + throttlePitch * throttle_;
  // Volume follows the larger of speed and throttle, so revving at a standstill already reaches
  // full volume. Pitch adds the two: by default, half of top speed at full throttle gives 0.7 +
  // 0.6 + 0.15 = 1.45.
  volume_ = (idleVolume + (fullVolume - idleVolume) * std::max(share, throttle_)) * gain;
  AudioSource* e = source(engineSound);
  if (!e) return;
  e->setPitch(pitch_);
  e->setVolume(volume_);
  // Checked every frame, so the note starts again after anything has stopped it.
  if (!e->isPlaying() && e->activeAndEnabled()) e->play();
}

void CarAudio::updateSqueal(float gain) {
  const bool sliding = speed_ > kRollingKmh && (slip_ > squealSlip || turn_ > squealTurn);
  const bool skidding = braking_ && speed_ > squealSpeed;
  const bool now = sliding || skidding;
  AudioSource* s = source(squealSound);
  if (now) {
    // A slide is past a threshold, so its ratio is above 1 and the volume is full. Only a braking
    // skid can be quieter: in a straight line it plays at 0.5, and at three quarters of a
    // threshold at 0.75.
    const float over =
        std::max(slip_ / std::max(squealSlip, 1e-3f), turn_ / std::max(squealTurn, 1e-3f));
    const float hard = std::clamp(over - 0.5f, 0.f, 0.5f);
    if (s) s->setVolume((0.5f + hard) * gain);
    // Played only on the change from quiet to squealing; calling it each frame would keep
    // restarting the sound.
    if (s && !squealing_ && s->activeAndEnabled()) s->play();
  } else if (squealing_ && s) {
    s->stop();
  }
  squealing_ = now;
}

void CarAudio::onFrame() {
  guard([&] {
    measure();
    const float gain = distanceGain();
    updateEngine(gain);
    updateSqueal(gain);
    // Traffic stops here, so the horn key sounds only the car the player is driving.
    if (traffic) return;
    CarController* car = object().getComponent<CarController>();
    if (!car || car != CarController::active() || !car->playerControlled) return;
    static const Input::Key h = Input::Key::named("H");
    // An engine without input is accepted: the exception is caught and only the horn key is lost.
    Input* input = nullptr;
    try {
      input = &object().engine().input();
    } catch (const MissingReference&) {
      return;
    }
    if (input->keyPressed(h)) horn();
  });
}

void CarAudio::onContact(const Contact& contact) {
  guard([&] {
    const float loud = impactLoudness(contact.impulse) * distanceGain();
    // Leaving before the source is looked up means a light touch, or one out of earshot, does not
    // need a sound object.
    if (loud <= 0.f) return;
    AudioSource& s = (isCrash(contact.impulse) ? crashSound : bumpSound)->require<AudioSource>();
    s.setVolume(loud);
    s.play();
  });
}

}  // namespace engine
