// The driving package: a car drives forwards and turns both ways under every input source
// (keyboard, arrows, controller, the automation override, and the three mobile controller modes
// through their on-screen controls); the wheel springs back; tilt's dead zone and range; the
// controls show only while a car is driven; a stopped car; a car from scene data; wheel models on
// the wheels whatever they hang from; the camera rig.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/physics/CarPhysics.h"
#include "engine/ui/Layout.h"
#include "engine/vehicle/Vehicle.h"
#include "physics_support.h"

namespace {

float wrap180(float a) { return std::remainder(a, 360.f); }

using engine::CarCamera;
using engine::CarController;
using engine::Collider;
using engine::DrivingControls;
using engine::RigidBody;
using engine::SceneObject;
using engine::VehicleSettings;

// A flat yard, a saloon at the origin facing +Z, and the ready-made on-screen controls.
class CarRig : public phystest::PhysicsRig {
 public:
  CarRig() {
    engine::registerVehicleTypes();
    VehicleSettings::mobileControllerMode = VehicleSettings::buttons;
    box("Ground", {0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f});
    controls = &DrivingControls::build(engine);
    car = &engine.createObject("Car");
    car->tag = "Player";
    auto& body = car->addComponent<RigidBody>();
    body.mass = 1200.f;
    body.centerOfMass = {0.f, 0.4f, 0.f};
    auto& shell = car->addComponent<Collider>();
    shell.size = {1.8f, 0.8f, 4.2f};
    shell.center = {0.f, 0.9f, 0.f};
    controller = &car->addComponent<CarController>();
  }
  ~CarRig() { VehicleSettings::mobileControllerMode = VehicleSettings::buttons; }

  // Plays the scene and lets the car settle on its springs.
  void play() {
    engine.playScene();
    frames(30);
  }
  float yaw() const {
    const glm::vec3 f = car->transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
  glm::vec2 centreOf(const engine::Ref<SceneObject>& widget) const {
    auto r = engine::screenRect(*widget.raw(), input.screenSize);
    EXPECT_TRUE(r) << widget->name;
    return r ? r->center() : glm::vec2(0.f);
  }
  // Drags pointer `id` round the wheel's centre from its top, `degrees` clockwise, in steps.
  void dragWheel(int id, float degrees) {
    const glm::vec2 c = centreOf(controls->wheel);
    auto at = [&](float a) {
      const float r = glm::radians(a - 90.f);
      return c + 100.f * glm::vec2(std::cos(r), std::sin(r));
    };
    input.pointerDown(id, at(0.f));
    frames(1);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
      input.pointerMove(id, at(degrees * i / steps));
      frames(1);
    }
  }

  DrivingControls* controls = nullptr;
  SceneObject* car = nullptr;
  CarController* controller = nullptr;
};

// One way of driving: hold the throttle, and steer towards `dir` (-1 left, +1 right, 0 none).
struct Source {
  const char* name;
  std::function<void(CarRig&)> throttle;
  std::function<void(CarRig&, int dir)> steer;
};

const char* key(int dir, const char* left, const char* right) { return dir < 0 ? left : right; }

std::vector<Source> sources() {
  auto gas = [](CarRig& r) { r.input.pointerDown(0, r.centreOf(r.controls->gasPedal)); };
  return {
      {"keyboard", [](CarRig& r) { r.input.setKey("W", true); },
       [](CarRig& r, int dir) { r.input.setKey(key(dir, "A", "D"), true); }},
      {"arrows", [](CarRig& r) { r.input.setKey("Up", true); },
       [](CarRig& r, int dir) { r.input.setKey(key(dir, "Left", "Right"), true); }},
      {"controller", [](CarRig& r) { r.input.controllerThrottle = 1.f; },
       [](CarRig& r, int dir) { r.input.controllerSteer = static_cast<float>(dir); }},
      {"driver override", [](CarRig& r) { r.controller->setDriverInput(1.f, 0.f, 0.f); },
       [](CarRig& r, int dir) { r.controller->setDriverInput(1.f, static_cast<float>(dir), 0.f); }},
      {"mode 0: pedal and left/right buttons", gas,
       [](CarRig& r, int dir) {
         r.input.pointerDown(
             1, r.centreOf(dir < 0 ? r.controls->leftButton : r.controls->rightButton));
       }},
      {"mode 1: tilt",
       [gas](CarRig& r) {
         VehicleSettings::mobileControllerMode = VehicleSettings::tilt;
         gas(r);
       },
       [](CarRig& r, int dir) {
         const float roll = glm::radians(20.f * static_cast<float>(dir));
         r.input.tilt = {std::sin(roll), -std::cos(roll), 0.f};  // held up, turned like a wheel
       }},
      {"mode 2: steering wheel",
       [gas](CarRig& r) {
         VehicleSettings::mobileControllerMode = VehicleSettings::wheel;
         gas(r);
       },
       [](CarRig& r, int dir) { r.dragWheel(1, 150.f * static_cast<float>(dir)); }},
  };
}

TEST(CarDriving, EveryInputDrivesTheCarForwardsAndTurnsItBothWays) {
  for (const Source& s : sources()) {
    for (int dir : {-1, 1}) {
      SCOPED_TRACE(std::string(s.name) + (dir < 0 ? ", left" : ", right"));
      CarRig rig;
      rig.play();
      s.throttle(rig);
      rig.frames(90);
      EXPECT_GT(rig.controller->forwardSpeedKmh(), 20.f);
      EXPECT_GT(rig.car->transform().position().z, 5.f);
      EXPECT_NEAR(rig.yaw(), 0.f, 1.f) << "straight on while not steering";
      s.steer(rig, dir);
      rig.frames(90);
      EXPECT_GT(rig.yaw() * static_cast<float>(dir), 30.f) << "turned towards the side asked";
      EXPECT_GT(rig.car->transform().position().x * static_cast<float>(dir), 2.f);
      EXPECT_NEAR(wrap180(rig.car->transform().eulerAngles().z), 0.f, 8.f) << "still on its wheels";
    }
  }
}

TEST(CarDriving, TheDriverOverrideWinsUntilCleared) {
  CarRig rig;
  rig.play();
  rig.input.setKey("W", true);
  rig.controller->setDriverInput(0.f, 0.f, 1.f);
  rig.frames(60);
  EXPECT_LT(rig.controller->speedKmh(), 1.f);
  rig.controller->clearDriverInput();
  rig.frames(60);
  EXPECT_GT(rig.controller->forwardSpeedKmh(), 10.f);

  // Reverse: a negative throttle brakes the rolling car first, then backs it up.
  rig.controller->setDriverInput(-1.f, 0.f, 0.f);
  rig.frames(150);
  EXPECT_LT(rig.controller->forwardSpeedKmh(), -5.f);
}

TEST(CarDriving, AKinematicCarStandsStillUnderThrottleAndDrivesWhenReleased) {
  CarRig rig;
  rig.play();
  rig.controller->setDriverInput(1.f, 0.f, 0.f);
  rig.frames(60);
  ASSERT_GT(rig.controller->speedKmh(), 10.f);
  rig.controller->setKinematic(true);
  EXPECT_EQ(rig.controller->speedKmh(), 0.f);
  const glm::vec3 at = rig.car->transform().position();
  rig.frames(60);
  EXPECT_EQ(rig.car->transform().position(), at);
  EXPECT_TRUE(rig.controller->kinematic());
  rig.controller->setKinematic(false);
  rig.frames(60);
  EXPECT_GT(rig.controller->forwardSpeedKmh(), 10.f);
  EXPECT_NEAR(rig.car->transform().position().y, at.y, 0.1f) << "it stood on its wheels";
}

// A car released by a point (a pick-up stops it) that then stands a while on the brake, at a red
// light, still drives off when the gas is pressed: standing never puts its body to sleep.
TEST(CarDriving, AReleasedCarThatStandsAWhileStillDrivesOff) {
  CarRig rig;
  rig.play();
  rig.controller->setKinematic(true);
  rig.frames(30);
  rig.controller->setKinematic(false);
  rig.controller->setDriverInput(0.f, 0.f, 1.f);
  rig.frames(5 * 60);
  const glm::vec3 at = rig.car->transform().position();
  rig.controller->setDriverInput(1.f, 0.f, 0.f);
  rig.frames(60);
  EXPECT_GT(rig.controller->forwardSpeedKmh(), 10.f);
  EXPECT_GT(glm::distance(rig.car->transform().position(), at), 2.f);
}

TEST(CarDriving, TheAutopilotDrivesToItsTargetAndStops) {
  CarRig rig;
  rig.play();
  rig.controller->setAutopilotTarget({25.f, 0.f, 30.f});
  rig.controller->setAutopilot(true);
  rig.input.setKey("S", true);  // the player's keys count for nothing meanwhile
  float top = 0.f;
  for (int i = 0; i < 12 * 60; ++i) {
    rig.frames(1);
    top = std::max(top, rig.controller->speedKmh());
  }
  const glm::vec3 p = rig.car->transform().position();
  EXPECT_LT(glm::length(glm::vec2(p.x - 25.f, p.z - 30.f)), 6.f);
  EXPECT_LT(rig.controller->speedKmh(), 2.f);
  EXPECT_LT(top, rig.controller->autopilotSpeed + 3.f);
}

TEST(CarDriving, TheWheelTurnsWithTheFingerAndSpringsBack) {
  CarRig rig;
  VehicleSettings::mobileControllerMode = VehicleSettings::wheel;
  rig.play();
  rig.dragWheel(3, 90.f);
  EXPECT_NEAR(rig.controls->wheelAngle(), 90.f, 0.5f);
  EXPECT_NEAR(rig.controls->steer(), 90.f / rig.controls->wheelLock, 0.01f);
  // A positive z turn is drawn clockwise (UiDraw.APictureTurnedByAPositiveAngleTurnsClockwise...).
  EXPECT_NEAR(wrap180(rig.controls->wheel->transform().eulerAngles().z), 90.f, 0.5f)
      << "the picture turns clockwise with it";

  // Further than the lock: it stops at full steering.
  const glm::vec2 c = rig.centreOf(rig.controls->wheel);
  for (float a : {180.f, 270.f, 360.f}) {
    const float r = glm::radians(a - 90.f);
    rig.input.pointerMove(3, c + 100.f * glm::vec2(std::cos(r), std::sin(r)));
    rig.frames(1);
  }
  EXPECT_FLOAT_EQ(rig.controls->wheelAngle(), rig.controls->wheelLock);
  EXPECT_FLOAT_EQ(rig.controls->steer(), 1.f);

  rig.input.pointerUp(3, c);
  rig.frames(6);  // 0.1 s at 480 degrees a second
  EXPECT_NEAR(rig.controls->wheelAngle(), rig.controls->wheelLock - 48.f, 0.5f);
  EXPECT_FALSE(rig.controls->wheelHeld());
  rig.frames(30);
  EXPECT_EQ(rig.controls->wheelAngle(), 0.f);
  EXPECT_EQ(rig.controls->steer(), 0.f);

  // A finger that goes down elsewhere and slides onto the wheel does not take it.
  rig.input.pointerDown(4, {640.f, 100.f});
  rig.frames(1);
  rig.input.pointerMove(4, c + glm::vec2(0.f, -100.f));
  rig.frames(1);
  rig.input.pointerMove(4, c + glm::vec2(100.f, 0.f));
  rig.frames(1);
  EXPECT_EQ(rig.controls->wheelAngle(), 0.f);
}

TEST(CarDriving, TiltSteersOutsideItsDeadZoneUpToItsRange) {
  CarRig rig;
  VehicleSettings::mobileControllerMode = VehicleSettings::tilt;
  rig.play();
  const DrivingControls& c = *rig.controls;
  ASSERT_EQ(c.tiltDeadZone, 4.f);
  ASSERT_EQ(c.tiltRange, 30.f);
  struct Case {
    float roll, steer;
  };
  for (const Case k : {Case{0.f, 0.f}, Case{3.f, 0.f}, Case{-3.9f, 0.f}, Case{17.f, 0.5f},
                       Case{-17.f, -0.5f}, Case{30.f, 1.f}, Case{60.f, 1.f}}) {
    SCOPED_TRACE(k.roll);
    const float r = glm::radians(k.roll);
    // Held upright like a wheel, and lying back at 60 degrees: the same roll steers the same.
    EXPECT_NEAR(c.tiltSteer({std::sin(r), -std::cos(r), 0.f}), k.steer, 1e-3f);
    const float lean = glm::radians(60.f);
    EXPECT_NEAR(
        c.tiltSteer({std::sin(r), -std::cos(r) * std::cos(lean), -std::cos(r) * std::sin(lean)}),
        k.steer, 1e-3f);
    rig.input.tilt = {std::sin(r), -std::cos(r), 0.f};
    rig.frames(1);
    EXPECT_NEAR(c.steer(), k.steer, 1e-3f) << "what the car is given in mode 1";
  }
  EXPECT_EQ(c.tiltSteer(glm::vec3(0.f)), 0.f) << "no sensor: no steering";
}

TEST(CarDriving, EachModesControlsShowOnlyWhileACarIsDriven) {
  CarRig rig;
  rig.car->setActiveFlag(false);  // a garage car not chosen yet
  rig.play();
  DrivingControls& c = *rig.controls;
  auto shown = [&] {
    return std::vector<bool>{c.pedals->activeSelf(), c.buttons->activeSelf(),
                             c.tiltGroup->activeSelf(), c.wheelGroup->activeSelf()};
  };
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(c.driven());

  rig.car->setActive(true);
  const std::vector<bool> byMode[] = {
      {true, true, false, false}, {true, false, true, false}, {true, false, false, true}};
  for (int mode : {0, 1, 2, 0}) {
    VehicleSettings::mobileControllerMode = mode;
    rig.frames(1);
    EXPECT_EQ(shown(), byMode[mode]) << "mode " << mode;
  }
  rig.car->setActive(false);
  rig.frames(1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false}));
  // Buttons of a hidden set drive nothing.
  rig.input.pointerDown(0, rig.centreOf(c.gasPedal));
  rig.frames(1);
  EXPECT_EQ(c.throttle(), 0.f);
}

TEST(CarDriving, ACarTakesItsTuningFromSceneData) {
  const char* text = R"({"scene": "Yard", "objects": [
    {"name": "Ground", "components": [{"type": "Collider", "fields": {"size": [400, 1, 400],
                                                                     "center": [0, -0.5, 0]}}]},
    {"name": "taxi", "tag": "Player", "transform": {"position": [0, 0.3, 0]},
     "components": [
       {"type": "RigidBody", "fields": {"mass": 1100, "centerOfMass": [0, 0.4, 0]}},
       {"type": "CarController", "fields": {
          "engineForce": 9000, "brakeForce": 14000, "topSpeed": 40, "maxSteerAngle": 30,
          "steerSpeed": 120, "grip": 2.8, "suspensionStiffness": 40, "suspensionDamping": 4,
          "suspensionCompression": 2.6, "suspensionRestLength": 0.3, "wheelRadius": 0.34,
          "drive": "all",
          "wheelPositions": [[-0.8, 0.45, 1.35], [0.8, 0.45, 1.35],
                             [-0.8, 0.45, -1.3], [0.8, 0.45, -1.3]],
          "wheelObjects": ["./FL", "./FR", "./RL", "./RR"]}}],
     "children": [
       {"name": "Body", "tag": "Player", "components": [{"type": "Collider", "fields": {
          "size": [1.8, 0.8, 4.2], "center": [0, 0.9, 0]}}]},
       {"name": "FL"}, {"name": "FR"}, {"name": "RL"}, {"name": "RR"}]}]})";
  CarRig rig;
  rig.engine.replaceScene(engine::parseScene(nlohmann::json::parse(text), "mem/yard.json"));
  auto* taxi = rig.engine.find("taxi");
  ASSERT_NE(taxi, nullptr);
  auto& car = *taxi->getComponent<CarController>();
  rig.frames(30);
  car.setDriverInput(1.f, 0.f, 0.f);
  float top = 0.f;
  for (int i = 0; i < 8 * 60; ++i) {
    rig.frames(1);
    top = std::max(top, car.speedKmh());
  }
  EXPECT_GT(top, 35.f);
  EXPECT_LT(top, 41.f) << "held at its own top speed";
  // The wheel models sit on the wheels: the front left one ahead and to the left, at its radius.
  const glm::vec3 fl = taxi->find("FL")->transform().position() - taxi->transform().position();
  EXPECT_NEAR(fl.x, -0.8f, 0.05f);
  EXPECT_NEAR(fl.z, 1.35f, 0.05f);
  EXPECT_NEAR(taxi->find("FL")->transform().position().y, 0.34f, 0.05f);
  EXPECT_TRUE(car.physics()->wheel(0).grounded);
}

// Wheel models sit on the wheels (CarPhysics::wheel, in the world) whatever they hang from: the
// car itself, a group on it at its own pose or at a pose of its own, a group two levels down, an
// object outside the car, or nothing; also after the group under the car is moved.
TEST(CarDriving, WheelModelsSitOnTheWheelsWhateverTheirParent) {
  struct Case {
    const char* what;
    int levels;  // groups between the car and the models; -1: under an object outside the car
    glm::vec3 position, euler, scale;
  };
  const Case cases[] = {
      {"on the car", 0, {}, {}, {1.f, 1.f, 1.f}},
      {"in a group at the car's pose", 1, {}, {}, {1.f, 1.f, 1.f}},
      {"in a group of its own pose", 1, {0.1f, 0.2f, -0.1f}, {5.f, 10.f, 0.f}, {1.1f, 0.9f, 1.f}},
      {"two groups down", 2, {0.f, 0.1f, 0.2f}, {0.f, -20.f, 0.f}, {1.f, 1.f, 1.f}},
      {"outside the car", -1, {3.f, 0.5f, 1.f}, {0.f, 30.f, 0.f}, {1.f, 1.f, 1.f}},
      {"at the top", -2, {}, {}, {1.f, 1.f, 1.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CarRig rig;
    SceneObject* holder = c.levels == -2 ? nullptr : rig.car;
    if (c.levels == -1) holder = &rig.engine.createObject("Rack");
    for (int l = 0; l < std::max(c.levels, c.levels == -1 ? 1 : 0); ++l) {
      if (l > 0) holder = &rig.engine.createObject("Group" + std::to_string(l), holder);
      if (c.levels > 0 && l == 0) holder = &rig.engine.createObject("Group0", holder);
      holder->transform().setLocalPosition(c.position);
      holder->transform().setLocalRotation(engine::Transform::fromEuler(c.euler));
      holder->transform().setLocalScale(c.scale);
    }
    for (int i = 0; i < 4; ++i)
      rig.controller->wheelObjects.push_back(
          rig.engine.createObject("Wheel" + std::to_string(i), holder).shared_from_this());
    rig.play();
    auto expectOnTheWheels = [&](const char* when) {
      SCOPED_TRACE(when);
      for (int i = 0; i < 4; ++i) {
        const engine::CarPhysics::WheelState s = rig.controller->physics()->wheel(i);
        const engine::Transform& t = rig.controller->wheelObjects[i]->transform();
        const glm::vec3 at = t.position();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], s.position[k], 1e-4f) << "wheel " << i;
        EXPECT_GT(std::abs(glm::dot(t.rotation(), s.rotation)), 1.f - 1e-6f) << "wheel " << i;
      }
    };
    rig.controller->setDriverInput(1.f, 0.7f, 0.f);
    rig.frames(40);
    expectOnTheWheels("driving in a turn");
    if (c.levels > 0) {
      SceneObject* group = rig.engine.find("Car/Group0");
      ASSERT_NE(group, nullptr);
      group->transform().setLocalPosition(c.position + glm::vec3(0.f, 0.3f, 0.f));
      group->transform().setLocalRotation(engine::Transform::fromEuler(c.euler + 15.f));
    }
    rig.frames(5);
    expectOnTheWheels("after the group moved");
  }
}

// The view's turn read off its direction is the Euler turn of that direction's yaw and pitch, all
// the way round (a half turn behind, both signs of it) and up to looking straight up or down.
TEST(CarCameraRig, TheLookRotationIsTheEulerTurnOfTheDirection) {
  std::vector<glm::vec3> dirs;
  for (float yaw = -180.f; yaw <= 180.f; yaw += 7.5f)
    for (float pitch : {-90.f, -89.99f, -60.f, -12.f, 0.f, 0.5f, 30.f, 89.99f, 90.f})
      dirs.push_back(engine::Transform::fromEuler({pitch, yaw, 0.f}) * glm::vec3(0.f, 0.f, 1.f));
  for (float x : {0.f, -0.f, 1e-7f, -1e-7f, 1e-3f, -1e-3f})
    for (float y : {0.f, 0.3f, -0.3f}) dirs.push_back(glm::normalize(glm::vec3(x, y, -1.f)));
  dirs.push_back({0.f, 1.f, 0.f});
  dirs.push_back({0.f, -1.f, 0.f});
  for (const glm::vec3& d : dirs) {
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(std::asin(std::clamp(-d.y, -1.f, 1.f)));
    const glm::quat want = engine::Transform::fromEuler({pitch, yaw, 0.f});
    const glm::quat got = CarCamera::lookRotation(d);
    // q and -q are the same turn.
    const float same = std::abs(glm::dot(want, got));
    EXPECT_NEAR(same, 1.f, 1e-6f) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(glm::length(got), 1.f, 1e-6f);
    EXPECT_LT(glm::length(got * glm::vec3(0.f, 0.f, 1.f) - d), 1e-5f);
  }
}

TEST(CarCameraRig, FollowsBehindLooksIntoTurnsAndStaysOnTheCarsSideOfAWall) {
  CarRig rig;
  auto& wall = rig.box("Wall", {0.f, 1.f, -4.f}, {10.f, 6.f, 0.5f});
  auto& cam = rig.engine.createObject("CameraRig");
  auto& rigCam = cam.addComponent<CarCamera>();
  rigCam.target = rig.car->ref();
  rig.play();
  rig.frames(60);
  // Wall face at z = -3.75; the camera would rest at z = -6.5 without it.
  EXPECT_GT(cam.transform().position().z, -3.75f + rigCam.radius - 0.01f);
  EXPECT_LT(cam.transform().position().z, 0.f) << "still behind the car";
  EXPECT_GT(glm::dot(cam.transform().forward(), glm::vec3(0.f, 0.f, 1.f)), 0.9f)
      << "looking at the car";

  wall.getComponent<Collider>()->setEnabled(false);
  rig.frames(90);
  EXPECT_NEAR(cam.transform().position().z, -rigCam.distance, 0.05f) << "eased back out";
  EXPECT_NEAR(cam.transform().position().y, rigCam.height, 0.2f);

  // Wheels turned right at a standstill: the view swings right by the lead.
  rig.controller->setDriverInput(0.f, 1.f, 1.f);
  rig.frames(120);
  const glm::vec3 f = cam.transform().forward();
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), rigCam.steerLead, 2.f);

  // Off it goes: the camera keeps up at its distance.
  rig.controller->setDriverInput(1.f, 0.f, 0.f);
  rig.frames(180);
  const float gap = glm::length(cam.transform().position() - rig.car->transform().position());
  EXPECT_GT(gap, 4.f);
  EXPECT_LT(gap, 12.f);
}

// A second car's object 30 m east of the rig's, with its body and collider but no controller yet.
SceneObject& secondCarBody(CarRig& rig) {
  auto& other = rig.engine.createObject("OtherCar");
  other.transform().setLocalPosition({30.f, 0.3f, 0.f});
  other.addComponent<RigidBody>().mass = 1000.f;
  other.addComponent<Collider>().size = {1.8f, 0.8f, 4.2f};
  return other;
}

// The view leads with the steering of the car it follows now: handed another car, it leads with
// that one's wheels, and once that car is gone it falls back to the driven car and its wheels.
TEST(CarCameraRig, ItLeadsWithTheWheelsOfTheCarItFollowsNow) {
  CarRig rig;
  SceneObject& other = secondCarBody(rig);
  auto& otherCar = other.addComponent<CarController>();
  otherCar.playerControlled = false;
  auto& cam = rig.engine.createObject("CameraRig");
  auto& rigCam = cam.addComponent<CarCamera>();
  rigCam.target = rig.car->ref();
  rig.play();
  rig.controller->setDriverInput(0.f, 1.f, 1.f);  // wheels right, standing still
  otherCar.setDriverInput(0.f, -1.f, 1.f);        // wheels left
  auto viewYaw = [&] {
    const glm::vec3 f = cam.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  };
  rig.frames(120);
  EXPECT_NEAR(viewYaw(), rigCam.steerLead, 2.f);

  rigCam.target = other.ref();
  rig.frames(120);
  EXPECT_NEAR(cam.transform().position().x, 30.f, 2.5f);
  EXPECT_NEAR(viewYaw(), -rigCam.steerLead, 2.f) << "the other car's wheels";

  other.destroy();
  rig.frames(120);
  EXPECT_NEAR(cam.transform().position().x, 0.f, 2.5f) << "back on the driven car";
  EXPECT_NEAR(viewYaw(), rigCam.steerLead, 2.f);
}

TEST(CarCameraRig, WithoutATargetItFollowsWhicheverCarIsDriven) {
  CarRig rig;
  SceneObject& other = secondCarBody(rig);
  other.addComponent<CarController>();
  other.setActiveFlag(false);
  auto& cam = rig.engine.createObject("CameraRig");
  cam.addComponent<CarCamera>();
  rig.play();
  EXPECT_EQ(CarController::active(), rig.controller);
  EXPECT_NEAR(cam.transform().position().x, 0.f, 0.1f);

  rig.car->setActive(false);
  other.setActive(true);
  rig.frames(1);
  EXPECT_EQ(CarController::active(), other.getComponent<CarController>());
  EXPECT_NEAR(cam.transform().position().x, 30.f, 0.1f) << "met at once, not chased";
  other.setActive(false);
  EXPECT_EQ(CarController::active(), nullptr);
}

}  // namespace
