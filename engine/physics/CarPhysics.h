// CarPhysics: a car body on raycast wheels, the physics half of a car.
//
// The chassis is an ordinary RigidBody (with its colliders); each wheel is a suspension ray cast
// down from a point on the chassis, pushing the body up and gripping the ground sideways and
// along its rolling direction. The gameplay half (inputs, tuning, on-screen controls) lives in
// engine/vehicle's CarController, which owns one of these and calls drive() before each step.
// The wheels come into the world with the chassis body and leave with it; a car whose body is not
// built yet simply waits (attached() is false). The Bullet half (Rig, in CarPhysics.cpp) is what
// PhysicsWorld's step drives, through the WorldCar interface of WorldImpl.h.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

class btRaycastVehicle;

namespace engine {

class RigidBody;
class Component;
class Collider;

class CarPhysics {
 public:
  struct Wheel {
    glm::vec3 position{0.f};  // where the suspension meets the chassis, car-local
    bool steered = false;
    bool driven = false;
  };
  struct Setup {
    std::vector<Wheel> wheels;
    float wheelRadius = 0.35f;
    float restLength = 0.3f;     // suspension length at rest, m
    float travel = 0.25f;        // how far it may compress, m
    float stiffness = 30.f;      // spring force per metre per kg of chassis
    float compression = 2.4f;    // damping while compressing, per kg
    float relaxation = 3.f;      // damping while extending, per kg
    float grip = 2.f;            // tyre friction (the higher, the less it slides)
    float rollInfluence = 0.1f;  // 0 keeps the body level in turns, 1 rolls it fully
    // Anti-roll bars: spring force per metre of difference between the two wheels of an axle
    // (wheels 0-1, 2-3, ...), per kg of chassis. Keeps a hard slalom on four wheels.
    float antiRoll = 30.f;
  };
  struct WheelState {
    glm::vec3 position{0.f};  // world centre of the wheel
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    bool grounded = false;
    float suspension = 0.f;  // current suspension length, m
    // What the wheel stood on in the last step (its object's tag or name says whether that was a
    // road); null in the air, once that collider is gone, and always from wheelsInChassis().
    const Collider* ground = nullptr;
  };

  CarPhysics(RigidBody& chassis, Setup setup);
  ~CarPhysics();
  CarPhysics(const CarPhysics&) = delete;
  CarPhysics& operator=(const CarPhysics&) = delete;

  // Held until the next call: engine force on each driven wheel (N, negative backwards), brake on
  // every wheel (N), steering angle of the steered wheels (radians, positive towards the car's +X).
  void drive(float engineForce, float brakeForce, float steer);
  float steering() const { return steer_; }

  bool attached() const;
  // Speed along the car's forward axis, m/s; negative when rolling backwards.
  float forwardSpeed() const;
  int wheelCount() const { return static_cast<int>(setup_.wheels.size()); }
  WheelState wheel(int i) const;
  // Every wheel's state in the chassis object's own frame, in its local units (what a child of the
  // chassis is set to, to sit on the wheel): straight from each wheel's mount and spring, with no
  // world pose on the way. Rotation: the steering about the car's up, then the roll about its axle
  // (+X). `out` is resized to wheelCount() (none once the chassis is gone).
  void wheelsInChassis(std::vector<WheelState>& out) const;
  const Setup& setup() const { return setup_; }
  // The Bullet vehicle while attached, else null: for the benchmark that drives it alone.
  btRaycastVehicle* bulletVehicle() const;

 private:
  struct Rig;  // the Bullet side, CarPhysics.cpp: what the world's step sees of the car
  RigidBody* chassis_ = nullptr;
  std::weak_ptr<Component> chassisLife_;
  Setup setup_;
  float engine_ = 0.f, brake_ = 0.f, steer_ = 0.f;
  std::unique_ptr<Rig> rig_;  // null without a physics world
};

}  // namespace engine
