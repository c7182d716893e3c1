// A car's sounds: the engine note rises with speed and throttle, the tyres squeal under a hard
// brake at speed, a contact is silent, a bump or a crash by its impulse, the horn sounds on the H
// key and on the HUD's button, and a traffic car is heard less the further it is from the taxi.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/vehicle/Vehicle.h"
#include "physics_support.h"

namespace {

using engine::AudioSource;
using engine::CarAudio;
using engine::CarController;
using engine::SceneObject;

// The sounds a car carries, under its Sounds child, as the car data lays them out.
CarAudio& addSounds(engine::Engine& engine, SceneObject& car) {
  auto& audio = car.addComponent<CarAudio>();
  auto& sounds = engine.createObject("Sounds", &car);
  for (const char* name : {"Engine", "Squeal", "Bump", "Crash", "Horn"}) {
    auto& s = engine.createObject(name, &sounds).addComponent<AudioSource>();
    s.loop = std::string(name) == "Engine" || std::string(name) == "Squeal";
  }
  audio.engineSound = sounds.find("Engine")->ref();
  audio.squealSound = sounds.find("Squeal")->ref();
  audio.bumpSound = sounds.find("Bump")->ref();
  audio.crashSound = sounds.find("Crash")->ref();
  audio.hornSound = sounds.find("Horn")->ref();
  return audio;
}

class CarAudioRig : public phystest::PhysicsRig {
 public:
  CarAudioRig() {
    engine::registerVehicleTypes();
    box("Ground", {0.f, -0.5f, 0.f}, {600.f, 1.f, 600.f});
    controls = &engine::DrivingControls::build(engine);
    car = &engine.createObject("Car");
    car->tag = "Player";
    auto& body = car->addComponent<engine::RigidBody>();
    body.mass = 1200.f;
    body.centerOfMass = {0.f, 0.4f, 0.f};
    auto& shell = car->addComponent<engine::Collider>();
    shell.size = {1.8f, 0.8f, 4.2f};
    shell.center = {0.f, 0.9f, 0.f};
    controller = &car->addComponent<CarController>();
    audio = &addSounds(engine, *car);
  }
  void play() {
    engine.playScene();
    frames(30);
  }
  AudioSource& sound(const std::string& name) const {
    return *car->find("Sounds/" + name)->getComponent<AudioSource>();
  }

  engine::DrivingControls* controls = nullptr;
  SceneObject* car = nullptr;
  CarController* controller = nullptr;
  CarAudio* audio = nullptr;
};

TEST(CarAudio, TheEngineNoteRisesWithSpeedAndThrottleAndTheTyresSquealUnderAHardBrake) {
  CarAudioRig rig;
  rig.play();
  AudioSource& engineSound = rig.sound("Engine");
  EXPECT_TRUE(engineSound.isPlaying()) << "the engine runs while the car is out";
  EXPECT_NEAR(engineSound.pitch, rig.audio->idlePitch, 0.02f) << "idling";
  const float idleVolume = engineSound.volume;

  rig.controller->setDriverInput(1.f, 0.f, 0.f);
  rig.frames(1);
  const float pressed = engineSound.pitch;
  EXPECT_GT(pressed, rig.audio->idlePitch + 0.1f) << "the throttle alone lifts the note";
  float last = pressed;
  for (int second = 1; second <= 3; ++second) {
    rig.frames(60);
    SCOPED_TRACE(second);
    EXPECT_GT(engineSound.pitch, last + 0.05f) << "faster, higher";
    last = engineSound.pitch;
  }
  EXPECT_GT(engineSound.volume, idleVolume + 0.2f);
  EXPECT_FLOAT_EQ(engineSound.pitch, rig.audio->enginePitch());
  EXPECT_FALSE(rig.audio->squealing()) << "driving straight on";

  rig.controller->setDriverInput(0.f, 0.f, 1.f);
  rig.frames(1);
  EXPECT_TRUE(rig.audio->squealing()) << "a hard brake at " << rig.controller->speedKmh();
  EXPECT_TRUE(rig.sound("Squeal").isPlaying());
  rig.frames(300);
  EXPECT_FALSE(rig.audio->squealing()) << "stopped";
  EXPECT_FALSE(rig.sound("Squeal").isPlaying());
  EXPECT_EQ(rig.sound("Squeal").plays(), 1) << "one squeal for one stop";
  EXPECT_NEAR(engineSound.pitch, rig.audio->idlePitch, 0.05f) << "idling again";
}

TEST(CarAudio, TheTyresSquealInASharpTurnAtSpeedAndNotInAGentleOne) {
  for (const float steer : {0.1f, 1.f}) {
    SCOPED_TRACE(steer);
    CarAudioRig rig;
    rig.play();
    rig.controller->setDriverInput(1.f, 0.f, 0.f);
    rig.frames(240);
    ASSERT_GT(rig.controller->speedKmh(), 50.f);
    rig.controller->setDriverInput(0.5f, steer, 0.f);
    int squealing = 0;
    for (int i = 0; i < 90; ++i) {
      rig.frames(1);
      squealing += rig.audio->squealing();
    }
    EXPECT_EQ(squealing > 0, steer > 0.5f) << squealing << " frames";
  }
}

TEST(CarAudio, AContactIsSilentABumpOrACrashByItsImpulse) {
  const struct {
    float impulse;
    int bumps, crashes;
    float volume;  // of the sound played
  } cases[] = {
      {100.f, 0, 0, 0.f},      // a brush: nothing
      {150.f, 1, 0, 0.35f},    // the lightest bump still heard
      {1575.f, 1, 0, 0.675f},  // half way to a crash
      {3000.f, 0, 1, 1.f},     // a crash, at full loudness
      {9000.f, 0, 1, 1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.impulse);
    CarAudioRig rig;
    rig.play();
    engine::Contact contact;
    contact.impulse = c.impulse;
    rig.audio->onContact(contact);
    EXPECT_EQ(rig.sound("Bump").plays(), c.bumps);
    EXPECT_EQ(rig.sound("Crash").plays(), c.crashes);
    const AudioSource& played = rig.sound(c.crashes ? "Crash" : "Bump");
    if (c.bumps + c.crashes > 0) {
      EXPECT_NEAR(played.volume, c.volume, 1e-3f);
    }
  }
}

TEST(CarAudio, TheHornSoundsOnceForEachPressOfHAndForTheHudButton) {
  CarAudioRig rig;
  rig.play();
  AudioSource& horn = rig.sound("Horn");
  rig.input.setKey("H", true);
  rig.frames(10);  // held down: one press
  EXPECT_EQ(horn.plays(), 1);
  rig.input.setKey("H", false);
  rig.frames(1);
  rig.input.setKey("H", true);
  rig.frames(1);
  EXPECT_EQ(horn.plays(), 2);
  rig.input.setKey("H", false);

  rig.controller->playerControlled = false;  // the player's keys drive nothing of it now
  rig.input.setKey("H", true);
  rig.frames(1);
  EXPECT_EQ(horn.plays(), 2);

  // The HUD's button calls the on-screen controls' horn: the driven car's.
  rig.controls->horn();
  EXPECT_EQ(horn.plays(), 3);
  EXPECT_FLOAT_EQ(horn.volume, 1.f);
}

// A traffic car moved by a script (no CarController): its engine follows its own motion and it
// fades with its distance from the car being driven.
TEST(CarAudio, ATrafficCarIsHeardByItsDistanceAndItsEngineFollowsItsOwnMotion) {
  CarAudioRig rig;
  auto& other = rig.engine.createObject("Traffic");
  CarAudio& traffic = addSounds(rig.engine, other);
  traffic.traffic = true;
  traffic.hearingDistance = 40.f;
  traffic.topSpeed = 50.f;
  rig.play();
  const struct {
    float distance, gain;
  } cases[] = {{0.f, 1.f}, {20.f, 0.25f}, {40.f, 0.f}, {90.f, 0.f}};
  const glm::vec3 taxi = rig.car->transform().position();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    other.transform().setPosition(taxi + glm::vec3(c.distance, 0.f, 0.f));
    EXPECT_NEAR(traffic.distanceGain(), c.gain, 1e-3f);
    traffic.horn();
    EXPECT_NEAR(other.find("Sounds/Horn")->getComponent<AudioSource>()->volume, c.gain, 1e-3f);
  }
  other.transform().setPosition(taxi + glm::vec3(10.f, 0.f, 0.f));
  rig.frames(2);
  const float standing = traffic.enginePitch();
  EXPECT_NEAR(standing, traffic.idlePitch, 1e-3f);
  for (int i = 0; i < 30; ++i) {  // 25 km/h along +Z, a frame at a time
    other.transform().setPosition(other.transform().position() +
                                  glm::vec3(0.f, 0.f, 25.f / 3.6f / 60.f));
    rig.frames(1);
  }
  EXPECT_NEAR(traffic.speedKmh(), 25.f, 0.5f);
  EXPECT_NEAR(traffic.enginePitch(),
              traffic.idlePitch + (traffic.topPitch - traffic.idlePitch) * 0.5f, 0.02f);
  EXPECT_LT(traffic.engineVolume(), traffic.fullVolume) << "quieter than at the taxi's seat";
}

}  // namespace
