/*
 * Turns a driver's wishes into forces on a car's wheels and puts the wheel models where the
 * physics says the wheels are. Enabling builds a CarPhysics around the car's RigidBody and
 * registers for physics steps; disabling undoes both. Before a step, beforeStep picks one source
 * of throttle, steer and brake, eases the steering angle towards it and hands force, brake and
 * angle to CarPhysics. Once a frame, onFrame reads the wheel poses back and writes them to the
 * models. Both do nothing while there is no physics_, as on a car without a RigidBody. Speeds are
 * in km/h here, while the body works in m/s.
 */
#include "engine/vehicle/CarController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Wrap.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/CarPhysics.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/DrivingControls.h"
#include "engine/vehicle/VehicleSettings.h"

namespace engine {

TAXI_DESCRIBE(CarController) {
  d.field("mass", &CarController::mass);
  d.field("engineForce", &CarController::engineForce);
  d.field("brakeForce", &CarController::brakeForce);
  d.field("topSpeed", &CarController::topSpeed);
  d.field("reverseSpeed", &CarController::reverseSpeed);
  d.field("maxSteerAngle", &CarController::maxSteerAngle);
  d.field("highSpeedSteer", &CarController::highSpeedSteer);
  d.field("steerSpeed", &CarController::steerSpeed);
  d.field("grip", &CarController::grip);
  d.field("suspensionStiffness", &CarController::suspensionStiffness);
  d.field("suspensionDamping", &CarController::suspensionDamping);
  d.field("suspensionCompression", &CarController::suspensionCompression);
  d.field("suspensionRestLength", &CarController::suspensionRestLength);
  d.field("suspensionTravel", &CarController::suspensionTravel);
  d.field("wheelRadius", &CarController::wheelRadius);
  d.field("rollInfluence", &CarController::rollInfluence);
  d.field("antiRoll", &CarController::antiRoll);
  // The data spells the driven axle as one of these three words.
  d.enumField(
      "drive", &CarController::drive,
      {{"rear", DriveWheels::rear}, {"front", DriveWheels::front}, {"all", DriveWheels::all}});
  d.field("wheelPositions", &CarController::wheelPositions);
  d.field("wheelObjects", &CarController::wheelObjects);
  d.field("controls", &CarController::controls);
  d.field("playerControlled", &CarController::playerControlled);
  d.field("autopilotSpeed", &CarController::autopilotSpeed);
  // One flag for all cars: it lives in VehicleSettings, not in the car.
  d.staticField("mobileControllerMode", &VehicleSettings::mobileControllerMode);
  d.op("clearDriverInput", &CarController::clearDriverInput);
  d.op("stopCar", &CarController::stopCar);
  d.op("releaseCar", &CarController::releaseCar);
  d.op("autopilotOn", &CarController::autopilotOn);
  d.op("autopilotOff", &CarController::autopilotOff);
}

namespace {

constexpr float kMs = 3.6f;  // km/h per m/s

float clamp1(float v) { return std::clamp(v, -1.f, 1.f); }

// Full force up to 85% of a limit, nothing at the limit: the car settles at its top speed
// instead of bouncing off it.
float falloff(float speed, float limit) {
  // Also keeps the division below from a zero limit. With a limit of 110, a speed of 93.5 still
  // gives 1, 99 gives 11 / 16.5 = 0.67 and 110 gives 0.
  if (limit <= 0.f) return 0.f;
  return std::clamp((limit - speed) / (0.15f * limit), 0.f, 1.f);
}

}  // namespace

namespace {
// Cars live now, in the order they were switched on; handles, so a car destroyed without its
// disable (the engine shutting down) just reads as gone.
std::vector<Ref<CarController>>& liveCars() {
  static std::vector<Ref<CarController>> cars;
  return cars;
}
}  // namespace

CarController* CarController::active() {
  CarController* any = nullptr;
  auto& cars = liveCars();
  // Dead handles go first, since the loop below uses raw() without asking again.
  std::erase_if(cars, [](const Ref<CarController>& c) { return !c.alive(); });
  for (auto& c : cars) {
    CarController* car = c.raw();
    if (!car->activeAndEnabled()) continue;
    if (car->playerControlled) return car;
    if (!any) any = car;
  }
  return any;
}

CarController::CarController() = default;
CarController::~CarController() = default;

RigidBody* CarController::body() const {
  // A car whose object is being destroyed looks again rather than trust what it kept.
  if (body_ && !destroyed()) return body_;
  // A failed search leaves body_ null, so the next call searches again.
  body_ = object().getComponent<RigidBody>();
  return body_;
}

void CarController::setDriverInput(float throttle, float steer, float brake) {
  // An override of all zeros still counts as set: it holds off the autopilot and the player until
  // clearDriverInput().
  override_ = Inputs{clamp1(throttle), clamp1(steer), std::clamp(brake, 0.f, 1.f)};
}

void CarController::clearDriverInput() { override_.reset(); }

void CarController::setAutopilot(bool on) { autopilot_ = on; }
void CarController::setAutopilotTarget(const glm::vec3& target) { autopilotTarget_ = target; }

float CarController::steering() const {
  // Measured against the full standing lock, not the reduced one: at top speed with highSpeedSteer
  // 0.4 this reaches 0.4 at most.
  return maxSteerAngle > 0.f ? clamp1(steerAngle_ / maxSteerAngle) : 0.f;
}

float CarController::speedKmh() const {
  const RigidBody* b = body();
  return b ? b->speed() * kMs : 0.f;
}

float CarController::forwardSpeedKmh() const {
  const RigidBody* b = body();
  // Only the part of the velocity along the nose counts, so a car sliding sideways reads near 0
  // here while speedKmh() does not.
  return b ? glm::dot(b->velocity(), transform().forward()) * kMs : 0.f;
}

bool CarController::kinematic() const {
  const RigidBody* b = body();
  return b && b->isKinematic();
}

void CarController::setKinematic(bool on) {
  if (RigidBody* b = body()) b->setKinematic(on);
}

void CarController::teleport(const glm::vec3& position, float yawDegrees) {
  // The wheels start straight again; otherwise the angle from the old place would steer the first
  // steps at the new one.
  steerAngle_ = 0.f;
  const glm::quat rot = Transform::fromEuler({0.f, yawDegrees, 0.f});
  if (RigidBody* b = body())
    b->teleport(position, rot);
  else {
    transform().setPosition(position);
    transform().setRotation(rot);
  }
}

DrivingControls* CarController::findControls() {
  // A live object named in the data settles it: the scene is not searched even when that object
  // carries no DrivingControls.
  if (controls.alive()) return controls->getComponent<DrivingControls>();
  auto* c = object().engine().findComponent(DrivingControls::staticTypeName);
  return static_cast<DrivingControls*>(c);
}

void CarController::buildPhysics() {
  RigidBody* b = body();
  if (!b) {
    // Logged once in this component's life, however often the car is switched on.
    if (!warned_)
      object().engine().logError("[vehicle] car '" + object().path() +
                                 "' has no RigidBody; it cannot drive");
    warned_ = true;
    return;
  }
  // The tuning copied from here on reaches the wheels only when onEnable builds them anew;
  // engineForce, brakeForce, the speeds and the steering limits are read every step instead.
  if (mass > 0.f) b->mass = mass;
  CarPhysics::Setup s;
  s.wheelRadius = wheelRadius;
  s.restLength = suspensionRestLength;
  s.travel = suspensionTravel;
  s.stiffness = suspensionStiffness;
  s.compression = suspensionCompression;
  s.relaxation = suspensionDamping;
  s.grip = grip;
  s.rollInfluence = rollInfluence;
  s.antiRoll = antiRoll;
  std::vector<glm::vec3> at = wheelPositions.items();
  if (at.empty())
    at = {{-0.8f, 0.4f, 1.3f}, {0.8f, 0.4f, 1.3f}, {-0.8f, 0.4f, -1.3f}, {0.8f, 0.4f, -1.3f}};
  for (std::size_t i = 0; i < at.size(); ++i) {
    const bool front = i < 2;
    // For rear drive the bracket is false, so the wheels with front == false are driven; for front
    // drive it is true and picks the first two. With six positions, rear drive means the last
    // four.
    const bool driven = drive == DriveWheels::all || (drive == DriveWheels::front) == front;
    s.wheels.push_back({at[i], front, driven});
  }
  physics_ = std::make_unique<CarPhysics>(*b, std::move(s));
}

void CarController::onEnable() {
  liveCars().push_back(ref<CarController>());
  buildPhysics();
  if (auto* w = PhysicsWorld::of(*this)) w->addListener(*this, *this);
  if (DrivingControls* c = findControls()) {
    // Kept as a handle, because the controls may be gone by the time onDisable wants to detach
    // from them.
    controls_ = c->ref<DrivingControls>();
    c->attach(*this);
  }
}

void CarController::onDisable() {
  // Taken out by identity, so the other cars keep their order, which active() relies on.
  std::erase_if(liveCars(), [&](const Ref<CarController>& c) { return c.raw() == this; });
  if (auto* w = PhysicsWorld::of(*this)) w->removeListener(*this);
  physics_.reset();
  if (controls_.alive()) controls_->detach(*this);
  controls_.reset();
  // The override, the autopilot switch and its target are left alone and apply again after the
  // next enable.
  throttle_ = steerIn_ = brake_ = 0.f;
  steerAngle_ = 0.f;
}

CarController::Inputs CarController::playerInputs() const {
  Inputs in;
  if (!playerControlled) return in;
  Input* input = nullptr;
  try {
    input = &object().engine().input();
  } catch (const MissingReference&) {
    // With no input to ask, the player's share is simply zero.
    return in;
  }
  // Looked up once: these are asked for every step (one guard for all of them).
  using Key = Input::Key;
  static const struct {
    Key w = Key::named("W"), up = Key::named("Up"), s = Key::named("S"), down = Key::named("Down"),
        d = Key::named("D"), right = Key::named("Right"), a = Key::named("A"),
        left = Key::named("Left"), space = Key::named("Space");
  } k;
  auto key = [&](Key a, Key b) { return input->key(a) || input->key(b); };
  // Opposite keys cancel out: W and S together give 0.
  in.throttle = (key(k.w, k.up) ? 1.f : 0.f) - (key(k.s, k.down) ? 1.f : 0.f);
  in.steer = (key(k.d, k.right) ? 1.f : 0.f) - (key(k.a, k.left) ? 1.f : 0.f);
  in.brake = input->key(k.space) ? 1.f : 0.f;
  // Sources add up and are clamped only at the end, so W with half a controller throttle is 1.5,
  // cut to 1, and W against a full controller brake is 0.
  in.throttle += input->controllerThrottle - input->controllerBrake;
  in.steer += input->controllerSteer;
  const DrivingControls* controls = controls_.live();
  if (controls && controls->activeAndEnabled()) {
    in.throttle += controls->throttle();
    in.steer += controls->steer();
  }
  in.throttle = clamp1(in.throttle);
  in.steer = clamp1(in.steer);
  in.brake = std::clamp(in.brake, 0.f, 1.f);
  return in;
}

CarController::Inputs CarController::autopilotInputs() const {
  Inputs in;
  const glm::vec3 pos = transform().position() + glm::vec3(0.f, 0.6f, 0.f);
  // The tiny offset keeps normalize from dividing by zero when the nose points straight up or
  // down.
  const glm::vec3 fwd = glm::normalize(
      glm::vec3(transform().forward().x, 0.f, transform().forward().z) + glm::vec3(1e-6f));
  const float speed = forwardSpeedKmh();
  in.throttle = speed < autopilotSpeed ? 1.f : 0.f;
  if (autopilotTarget_) {
    const glm::vec3 to = *autopilotTarget_ - transform().position();
    // Yaw is 0 towards +Z and grows towards +X, so a positive difference means steering right.
    const float want = glm::degrees(std::atan2(to.x, to.z));
    const float have = glm::degrees(std::atan2(fwd.x, fwd.z));
    // Full steer from 30 degrees off course, in proportion below that: 15 degrees gives 0.5.
    in.steer = clamp1(wrapDegrees(want - have) / 30.f);
    // Within 4 m on the level, the target counts as reached; height is ignored.
    if (glm::length(glm::vec2(to.x, to.z)) < 4.f) {
      in.throttle = 0.f;
      in.brake = 1.f;
    }
  }
  // Two feelers ahead, a little to each side: turn away from the nearer wall.
  auto* world = PhysicsWorld::of(*this);
  if (!world) return in;
  // 6 m plus one second of travel: at 36 km/h, 16 m.
  const float reach = 6.f + std::abs(speed) / kMs;
  auto feel = [&](float degrees) {
    const glm::vec3 dir = glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)) * fwd;
    auto hit = world->raycast(pos, pos + dir * reach, QueryScope::staticOnly);
    // A share of the reach, with 1 for a clear way.
    return hit ? hit->distance / reach : 1.f;
  };
  const float left = feel(-25.f), right = feel(25.f), ahead = feel(0.f);
  // The wall's push is a full steer added to the target's: a target hard right and a wall on the
  // right cancel to 0. Equal distances turn left.
  if (left < 1.f || right < 1.f) in.steer = clamp1(in.steer + (left < right ? 1.f : -1.f));
  // At 5 km/h or less the brake stays off, so the car can creep on and turn away instead of
  // parking at the wall.
  if (ahead * reach < 4.f && speed > 5.f) {
    in.throttle = 0.f;
    in.brake = 1.f;
  }
  return in;
}

void CarController::beforeStep(double dtSeconds) {
  if (!physics_) return;
  const float dt = static_cast<float>(dtSeconds);
  Inputs in = override_ ? *override_ : autopilot_ ? autopilotInputs() : playerInputs();
  throttle_ = in.throttle;
  steerIn_ = in.steer;
  brake_ = in.brake;

  const float speed = forwardSpeedKmh();
  // Less lock at speed, or a tap of the key at 100 km/h would spin the car.
  const float share = std::clamp(std::abs(speed) / std::max(topSpeed, 1.f), 0.f, 1.f);
  // With the defaults, 55 km/h is half of top speed, so the lock is 35 * (1 - 0.6 * 0.5) = 24.5
  // degrees.
  const float lock = maxSteerAngle * (1.f + (highSpeedSteer - 1.f) * share);
  const float wantAngle = in.steer * lock;
  const float step = steerSpeed * dt;
  // Moves by one step at most and never past the wanted angle. At 150 degrees a second and 60
  // steps a second that is 2.5 degrees, so 14 steps from straight to 35.
  steerAngle_ += std::clamp(wantAngle - steerAngle_, -step, step);

  float force = 0.f, braking = in.brake;
  if (in.throttle > 0.f) {
    if (speed < -1.f)
      braking = std::max(braking, in.throttle);  // rolling back: stop first
    else
      force = in.throttle * engineForce * falloff(speed, topSpeed);
  } else if (in.throttle < 0.f) {
    // Between -1 and 1 km/h the car counts as stopped, so the pedal changes from braking to
    // driving there. Reverse gets 60% of the engine: 4200 N at a standstill with the defaults.
    if (speed > 1.f)
      braking = std::max(braking, -in.throttle);
    else
      force = in.throttle * engineForce * 0.6f * falloff(-speed, reverseSpeed);
  }
  braking_ = kinematic() ? 0.f : std::clamp(braking, 0.f, 1.f);
  float brakeTotal = braking * brakeForce;
  // Applied after braking_ is set, so a coasting car is slowed by 240 N with the defaults yet does
  // not report braking.
  if (in.throttle == 0.f && braking == 0.f) brakeTotal = brakeForce * 0.02f;  // rolling resistance
  if (kinematic()) force = brakeTotal = 0.f;

  int drivenWheels = 0;
  for (const auto& w : physics_->setup().wheels) drivenWheels += w.driven ? 1 : 0;
  const int wheels = std::max(physics_->wheelCount(), 1);
  // The totals are shared out per wheel: with the defaults, 7000 N over two driven wheels is 3500
  // each, and 12000 N of brake over four is 3000 each.
  physics_->drive(drivenWheels ? force / drivenWheels : 0.f, brakeTotal / wheels,
                  glm::radians(steerAngle_));
}

bool CarController::Mount::holds(const SceneObject& p, uint64_t tree) const {
  // Asked before the loop, so the kept transforms are read only while the tree is the one they
  // were taken from.
  if (&p != parent || tree != this->tree) return false;
  for (int i = 0; i < links; ++i)
    if (transforms[i]->changes() != changes[i]) return false;
  return true;
}

void CarController::Mount::take(const SceneObject& p, const SceneObject& car, uint64_t tree) {
  parent = &p;
  this->tree = tree;
  links = 0;
  glm::mat4 place(1.f);  // the parent's pose in the car's frame
  glm::quat turn(1.f, 0.f, 0.f, 0.f);
  // When the parent is the car itself the loop never runs: links stays 0 and both poses stay the
  // identity.
  for (const SceneObject* o = &p; o != &car; o = o->parent()) {
    if (!o || links == kLinks) {
      // parent and tree are already stored, so holds() remembers this answer too and the walk is
      // not repeated until the tree changes.
      links = -1;  // not (closely) under the car
      return;
    }
    const Transform& t = o->transform();
    transforms[links] = &t;
    changes[links] = t.changes();
    ++links;
    // Each ancestor goes on the left, since the walk climbs from the parent towards the car.
    place = t.localMatrix() * place;
    turn = t.localRotation() * turn;
  }
  still = place == glm::mat4(1.f) && turn == glm::quat(1.f, 0.f, 0.f, 0.f);
  // Inverted to bring a pose from the car's frame into the parent's: under a group raised by 0.5,
  // a wheel at height 0.4 gets -0.1.
  fromCar = glm::inverse(place);
  unturn = glm::inverse(turn);
}

void CarController::onFrame() {
  if (!physics_) return;
  const auto& models = wheelObjects.items();
  const int n = std::min(static_cast<int>(models.size()), physics_->wheelCount());
  const uint64_t tree = object().engine().treeVersion();
  inChassis_.clear();  // read when the first model under the car asks
  // Models on the car, or on a child of it that holds still there (a group of wheels), are placed
  // from the wheels' poses in the car's own frame. Others go through the world: the wheels
  // usually share one parent, whose inverse pose is worked out once, not per wheel (setting a
  // wheel never moves its parent), with the same sums as Transform::setPosition and setRotation.
  const SceneObject* parent = nullptr;
  glm::mat4 toParent(1.f);
  glm::quat unturn(1.f, 0.f, 0.f, 0.f);
  for (int i = 0; i < n; ++i) {
    SceneObject* w = models[i].live();
    if (!w) continue;
    Transform& t = w->transform();
    const SceneObject* p = w->parent();
    if (p && !mount_.holds(*p, tree)) mount_.take(*p, object(), tree);
    if (p && mount_.links >= 0) {
      if (inChassis_.empty()) physics_->wheelsInChassis(inChassis_);
      // A model with no matching pose keeps the one it had.
      if (i >= static_cast<int>(inChassis_.size())) continue;
      const CarPhysics::WheelState& s = inChassis_[i];
      t.setLocalPosition(mount_.still ? s.position
                                      : glm::vec3(mount_.fromCar * glm::vec4(s.position, 1.f)));
      t.setLocalRotation(mount_.still ? s.rotation : mount_.unturn * s.rotation);
      continue;
    }
    const CarPhysics::WheelState s = physics_->wheel(i);
    if (!p) {
      t.setLocalPosition(s.position);
      t.setLocalRotation(s.rotation);
      continue;
    }
    // p is not null here, so the first such model always works out the inverses.
    if (p != parent) {
      parent = p;
      toParent = glm::inverse(p->transform().worldMatrix());
      unturn = glm::inverse(p->transform().rotation());
    }
    t.setLocalPosition(glm::vec3(toParent * glm::vec4(s.position, 1.f)));
    t.setLocalRotation(unturn * s.rotation);
  }
}

}  // namespace engine
