// CarController: a drivable car, the gameplay half of engine/physics's CarPhysics.
//
// It sits on the car object next to the car's RigidBody (and its colliders) and takes all its
// tuning from the car's data, so each car of the garage drives its own way. Every fixed step it
// reads the driver's input, turns it into engine force, brakes and steering, and hands those to
// the wheels.
//
// Whose input: an automation override (setDriverInput) while one is set; else the autopilot while
// it is on; else the player: keyboard (W/S/A/D or the arrows, Space brakes) and a game controller
// always, plus the on-screen controls of the run-wide mobile controller mode (DrivingControls).
// Throttle, steer and brake are each -1..1; a negative throttle brakes while the car rolls
// forwards and reverses once it has stopped, as the brake pedal of a phone game does. Positive
// steer turns towards the car's +X side (its right).
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Ref.h"
#include "engine/core/Script.h"
#include "engine/physics/CarPhysics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class DrivingControls;
class RigidBody;

enum class DriveWheels { rear, front, all };

class CarController : public Script, public StepListener {
  TAXI_COMPONENT(CarController)

 public:
  CarController();
  ~CarController() override;

  // ---- tuning, from the car's data ----
  float mass = 0.f;             // kg; 0 keeps the RigidBody's own mass
  float engineForce = 7000.f;   // N, all driven wheels together
  float brakeForce = 12000.f;   // N, all wheels together
  float topSpeed = 110.f;       // km/h
  float reverseSpeed = 25.f;    // km/h
  float maxSteerAngle = 35.f;   // degrees at the front wheels, standing still
  float highSpeedSteer = 0.4f;  // the share of that angle left at top speed
  float steerSpeed = 150.f;     // degrees a second the front wheels turn towards the input
  float grip = 2.f;             // tyre friction: higher holds the road harder
  float suspensionStiffness = 35.f;
  float suspensionDamping = 3.5f;      // while extending
  float suspensionCompression = 2.5f;  // while compressing
  float suspensionRestLength = 0.3f;   // m
  float suspensionTravel = 0.2f;       // m
  float wheelRadius = 0.35f;           // m
  float rollInfluence = 0.05f;         // 0 keeps the body flat in turns
  float antiRoll = 30.f;               // anti-roll bar stiffness per kg; 0 for none
  DriveWheels drive = DriveWheels::rear;
  // Where the suspension meets the body, car-local: front left, front right, rear left, rear
  // right (more pairs may follow; the first two steer). Empty: a middling saloon's four.
  Array<glm::vec3> wheelPositions;
  // Wheel models placed on the wheels every frame, in the order of wheelPositions.
  Array<Ref<SceneObject>> wheelObjects;
  // The on-screen controls (an object carrying DrivingControls); the scene's first one when empty.
  Ref<SceneObject> controls;
  bool playerControlled = true;  // keyboard, controller and on-screen controls drive it
  float autopilotSpeed = 30.f;   // km/h the autopilot holds

  // ---- driving ----
  // The automation driver's input; it wins over everything else until cleared.
  void setDriverInput(float throttle, float steer, float brake);
  void clearDriverInput();
  bool hasDriverInput() const { return override_.has_value(); }
  // A simple autopilot: cruises at autopilotSpeed, steers away from walls ahead and, with a
  // target, towards it; brakes hard before a wall right in front.
  void setAutopilot(bool on);
  void setAutopilotTarget(const glm::vec3& target);
  void clearAutopilotTarget() { autopilotTarget_.reset(); }
  bool autopilot() const { return autopilot_; }

  // What drove the car in the last step, each -1..1.
  float throttleInput() const { return throttle_; }
  float steerInput() const { return steerIn_; }
  float brakeInput() const { return brake_; }
  // How hard the car braked in the last step, 0..1: the brake, or the pedal held against the
  // way it rolls (throttle while rolling back, reverse while rolling forwards). The brake lights.
  float braking() const { return braking_; }
  // The front wheels' current angle as a share of full lock, -1..1 (the camera leads with it).
  float steering() const;

  float speedKmh() const;         // whatever the direction
  float forwardSpeedKmh() const;  // negative while reversing
  // The car's RigidBody's kinematic flag: a kinematic car stands still and cannot be driven.
  bool kinematic() const;
  void setKinematic(bool on);
  // Puts the car at a world position facing `yawDegrees`, at rest.
  void teleport(const glm::vec3& position, float yawDegrees);

  // The car being driven: the first live car the player controls, else the first live car;
  // null when none is. Cheap (no scene walk), for the camera rig and the like.
  static CarController* active();

  RigidBody* body() const;
  CarPhysics* physics() const { return physics_.get(); }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void beforeStep(double dt) override;

  // Operations for buttons and the driver.
  void stopCar() { setKinematic(true); }
  void releaseCar() { setKinematic(false); }
  void autopilotOn() { setAutopilot(true); }
  void autopilotOff() { setAutopilot(false); }

 private:
  struct Inputs {
    float throttle = 0.f, steer = 0.f, brake = 0.f;
  };
  Inputs playerInputs() const;
  Inputs autopilotInputs() const;
  void buildPhysics();
  DrivingControls* findControls();

  std::unique_ptr<CarPhysics> physics_;
  // The car's RigidBody once found: components are never taken off an object, so the first one
  // stays the first (asked for several times a step, each a walk of casts over the components).
  mutable RigidBody* body_ = nullptr;
  Ref<DrivingControls> controls_;
  std::optional<Inputs> override_;
  bool autopilot_ = false;
  std::optional<glm::vec3> autopilotTarget_;
  float throttle_ = 0.f, steerIn_ = 0.f, brake_ = 0.f, braking_ = 0.f;
  float steerAngle_ = 0.f;  // degrees, the front wheels now
  // The wheel models' parent as the car sees it, kept while the tree and the transforms between
  // the two stand still: how far under the car it is (-1: not within kLinks of it) and its pose
  // there, inverted.
  struct Mount {
    static constexpr int kLinks = 4;
    const SceneObject* parent = nullptr;
    uint64_t tree = 0;
    int links = -1;
    const Transform* transforms[kLinks] = {};  // from the parent up, short of the car
    uint32_t changes[kLinks] = {};
    bool still = true;  // the parent sits at the car's own pose: no sums at all
    glm::mat4 fromCar{1.f};
    glm::quat unturn{1.f, 0.f, 0.f, 0.f};
    bool holds(const SceneObject& p, uint64_t tree) const;
    void take(const SceneObject& p, const SceneObject& car, uint64_t tree);
  } mount_;
  std::vector<CarPhysics::WheelState> inChassis_;  // onFrame's, kept for its memory
  bool warned_ = false;
};

}  // namespace engine
