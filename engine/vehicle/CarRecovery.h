// CarRecovery: puts a car that has left the world back on the road.
//
// It sits on a car object next to its CarController. A few times a second it remembers where the
// car last drove: a pose at which most of its wheels stood on a road (a collider whose object
// carries the car's roadTag) while it was upright and moving along that road, headed the way it
// was going along the road's length. A car that drops far below that road (and below where it
// started), that lies on its roof or its side nearly at rest for a few seconds, or that is stuck
// (the player asks it to move, nothing that moves is in its way, and it has not got a metre or so
// away in a few seconds) is put back at the remembered pose, or its start while it has none,
// lifted a little so it lands cleanly, facing along it, at rest, as the driver's teleport leaves
// a car.
//
// It never touches a kinematic car (the level stopped it on purpose), and a car moved by anyone
// else (a teleport, the level placing it) starts afresh where it was put: the old road is
// forgotten, so it never drags a car back from where it was sent. Everything runs in the fixed
// steps, so frozen game time freezes it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "engine/core/Script.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class CarController;
class Collider;

// Whether a body whose up axis has `upY` as its height is tilted at least `angle` degrees from
// upright, exactly as degrees(acos(clamp(upY, -1, 1))) >= angle decides it, without the acos each
// step: the largest height still tilted that far is found once for each angle (the decision only
// flips once along the heights), and only heights within a hair of it are decided by the acos.
class TiltLimit {
 public:
  bool reached(float upY, float angle);
  // The form it stands for.
  static float tiltOf(float upY);

 private:
  void find(float angle);
  std::uint32_t angleBits_ = 0;
  bool known_ = false;
  float below_ = 0.f, above_ = 0.f;  // under below_: tilted; over above_: not; between: ask acos
};

class CarRecovery : public Script, public StepListener {
  TAXI_COMPONENT(CarRecovery)

 public:
  // ---- tuning, from the car's data ----
  // Metres below both where the car started and the road it last drove on at which it has fallen
  // out of the world.
  float fallDepth = 20.f;
  // Seconds a car lies on its roof or side, nearly at rest, before it is put back.
  float flippedSeconds = 3.f;
  // How often the road under the car is remembered; 0 or less: every step.
  float samplesPerSecond = 4.f;
  // How far above the remembered pose the car is put back, m.
  float liftHeight = 0.5f;
  // Tilted at least this far from upright (degrees), the car lies on its side or roof.
  float flipAngle = 60.f;
  // Slower than this (km/h) the car is at rest: a flipped one is stuck, and no pose is taken.
  float restSpeed = 3.f;
  // Only poses tilted less than this (degrees) are remembered: the car is put back level, and a
  // steeper one would land nose or tail first.
  float roadAngle = 25.f;
  // The tag of the road surfaces' objects: poses are only taken on them. Empty: any ground is a
  // road (a scene with no road network).
  std::string roadTag;
  // On a road strip (one side at least twice the other), a pose is only taken while the car goes
  // within this many degrees of the strip's length, and faces exactly along it; a car crossing it
  // (at a crossing, over it on a diagonal) keeps the pose it had.
  float roadHeading = 30.f;
  // A car that the player asks to move (throttle or reverse) and that stays within stuckDistance
  // metres of one place for stuckSeconds, with nothing that moves (another car, a person) within
  // stuckClearance metres of it, is stuck, and put back. 0 seconds or less: never.
  float stuckSeconds = 4.f;
  float stuckDistance = 1.f;
  float stuckClearance = 1.f;
  // A stuck car goes back to the latest road pose at least this far (m) from where it stuck, or
  // the oldest of the last few seconds' when none is, so that it does not land against what held
  // it, facing it again.
  float stuckBackoff = 6.f;

  // How often this car was put back since it was switched on.
  int recoveries() const { return recoveries_; }

  void onEnable() override;
  void onDisable() override;
  void beforeStep(double dt) override;

 private:
  struct Pose {
    glm::vec3 position{0.f};
    float yaw = 0.f;  // degrees, as CarController::teleport takes it
  };
  CarController* car();
  void startAfresh(const glm::vec3& position);
  void sample(CarController& car, float upY, const glm::vec3& velocity);
  // Whether the car has stood stuck long enough, counting this step of `dt` seconds.
  bool stuck(CarController& car, const glm::vec3& pos, double dt);
  bool isRoad(const Collider* ground) const;
  // To the last road pose (with `awayFrom`, the last one at least stuckBackoff from there), or
  // the start while there is none.
  void putBack(CarController& car, const char* why, const glm::vec3* awayFrom = nullptr);

  Pose start_;
  std::optional<Pose> road_;  // where it last drove
  // The last few road poses, oldest first, road_ the last of them.
  static constexpr std::size_t kTrail = 16;
  std::deque<Pose> trail_;
  float groundHeight_ = 0.f;  // where most wheels last touched, upright or not, moving or not
  glm::vec3 lastPosition_{0.f};
  float lastSpeed_ = 0.f;   // m/s
  bool seen_ = false;       // a step has run since the last switch-on
  double flipped_ = 0.;     // seconds on its roof or side at rest so far
  glm::vec3 stuckAt_{0.f};  // where the car stood when its stuck count began
  double stuckFor_ = 0.;    // seconds asked to move, in the clear, within stuckDistance of it
  double sampleClock_ = 0.;
  int recoveries_ = 0;
  bool warned_ = false;
  TiltLimit flipLimit_;
  // The car beside it once found (components are never taken off an object, so it stays the one).
  CarController* car_ = nullptr;
};

}  // namespace engine
