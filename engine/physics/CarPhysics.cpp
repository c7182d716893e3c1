// The car's physics (see CarPhysics.h): its Bullet vehicle on raycast wheels, the anti-roll bars,
// and what the world's step asks of a car (WorldCar, WorldImpl.h). CarController
// (engine/vehicle) calls the public half; PhysicsWorld.cpp calls Rig through WorldCar.
#include "engine/physics/CarPhysics.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/WorldImpl.h"

namespace engine {

namespace {

// What one wheel's ray last hit: the collider, held weakly, as the Bullet object the vehicle
// keeps for it may be gone by the time anyone asks (a collider switched off since the step).
struct WheelGround {
  Collider* collider = nullptr;
  std::weak_ptr<Component> life;
};

// The wheels' rays see every solid but their own car, and note which collider each wheel's ray
// hit (the vehicle casts each wheel from its own mount, which says whose ray it is).
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(PhysicsWorld::Impl& w, const btRigidBody& self) : world_(w), self_(self) {}
  void watch(const btRaycastVehicle& v) {
    vehicle_ = &v;
    grounds_.assign(v.getNumWheels(), WheelGround{});
  }
  const WheelGround& ground(int i) const { return grounds_[i]; }

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Cb : ScopedClosest<btCollisionWorld::ClosestRayResultCallback,
                              btCollisionWorld::LocalRayResult> {
      Cb(const btVector3& a, const btVector3& b, const btCollisionObject* s)
          : ScopedClosest(a, b, QueryScope::solids), self(s) {
        m_flags |= kPreciseRays;
      }
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && ScopedClosest::needsCollision(proxy);
      }
      const btCollisionObject* self;
    } cb(from, to, &self_);
    world_.world->rayTest(from, to, cb);
    WheelGround* ground = nullptr;
    if (vehicle_)
      for (int i = 0; i < vehicle_->getNumWheels() && i < static_cast<int>(grounds_.size()); ++i)
        if (vehicle_->getWheelInfo(i).m_raycastInfo.m_hardPointWS == from) {
          ground = &grounds_[i];
          break;
        }
    if (ground) *ground = {};
    if (!cb.hasHit()) return nullptr;
    if (ground)
      if (ColliderRec* c = world_.colliderOf(cb.m_collisionObject, cb.child))
        *ground = {c->comp, c->life};
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  PhysicsWorld::Impl& world_;
  const btRigidBody& self_;
  const btRaycastVehicle* vehicle_ = nullptr;
  std::vector<WheelGround> grounds_;
};

// The anti-roll bars: for each axle, the wheel whose spring is more compressed gets an upward
// push on the body, its partner the same push downwards, in proportion to the difference. Runs
// inside every Bullet step, after the vehicle has placed its wheels.
class AntiRollBars : public btActionInterface {
 public:
  AntiRollBars(btRaycastVehicle& v, float stiffness) : vehicle_(v), stiffness_(stiffness) {}
  void updateAction(btCollisionWorld*, btScalar step) override {
    btRigidBody& body = *vehicle_.getRigidBody();
    if (body.getInvMass() == 0 || stiffness_ <= 0) return;
    const btVector3 up = body.getWorldTransform().getBasis().getColumn(1);
    const btScalar k = stiffness_ / body.getInvMass();
    for (int i = 0; i + 1 < vehicle_.getNumWheels(); i += 2) {
      const btWheelInfo& a = vehicle_.getWheelInfo(i);
      const btWheelInfo& b = vehicle_.getWheelInfo(i + 1);
      if (!a.m_raycastInfo.m_isInContact && !b.m_raycastInfo.m_isInContact) continue;
      const btScalar travel = (a.getSuspensionRestLength() + a.m_maxSuspensionTravelCm * 0.01f);
      const btScalar la =
          a.m_raycastInfo.m_isInContact ? a.m_raycastInfo.m_suspensionLength : travel;
      const btScalar lb =
          b.m_raycastInfo.m_isInContact ? b.m_raycastInfo.m_suspensionLength : travel;
      const btVector3 push = up * (k * (lb - la) * step);  // a more compressed: lb > la
      const btVector3 com = body.getCenterOfMassPosition();
      body.applyImpulse(push, a.m_raycastInfo.m_hardPointWS - com);
      body.applyImpulse(-push, b.m_raycastInfo.m_hardPointWS - com);
    }
  }
  void debugDraw(btIDebugDraw*) override {}

 private:
  btRaycastVehicle& vehicle_;
  float stiffness_;
};

}  // namespace

// The car in the world: its Bullet vehicle while attached, nothing but its place in the world's
// list while it waits for its chassis body.
struct CarPhysics::Rig final : WorldCar {
  Rig(CarPhysics& c, PhysicsWorld::Impl& w) : car(c), world(&w) { w.addCar(*this); }
  ~Rig() override {
    if (!world) return;
    detach();
    world->removeCar(*this);
  }

  bool attach() override;
  const BodyRec* chassis() const override { return body; }
  void beforeSubsteps(double substep) override;
  void teleported() override { vehicle->resetSuspension(); }
  void detach() override;
  void forgetWorld() override {
    detach();
    world = nullptr;
  }

  void setActing(bool on);

  CarPhysics& car;
  PhysicsWorld::Impl* world;  // null once the world is gone
  BodyRec* body = nullptr;    // the chassis' record, while attached
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::unique_ptr<btActionInterface> antiRoll;  // runs after the vehicle, inside each step
  bool acting = false;  // in the world's actions (not while the chassis is kinematic)
};

bool CarPhysics::Rig::attach() {
  if (vehicle || car.chassisLife_.expired()) return false;
  BodyRec* b = PhysicsWorld::Impl::bodyOf(*car.chassis_);
  if (!b || !b->body) return false;
  const Setup& s = car.setup_;
  body = b;
  raycaster = std::make_unique<WheelRaycaster>(*world, *b->body);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = s.stiffness;
  tuning.m_suspensionCompression = s.compression;
  tuning.m_suspensionDamping = s.relaxation;
  tuning.m_maxSuspensionTravelCm = s.travel * 100.f;
  tuning.m_frictionSlip = s.grip;
  // Generous: a wheel may carry the whole car three times over on a hard landing.
  tuning.m_maxSuspensionForce = std::max(b->mass, 1.f) * 9.81f * 3.f;
  vehicle = std::make_unique<btRaycastVehicle>(tuning, b->body.get(), raycaster.get());
  vehicle->setCoordinateSystem(0, 1, 2);
  const glm::vec3 scale = lossyScale(car.chassis_->transform().worldMatrix());
  for (const auto& w : s.wheels) {
    btWheelInfo& info =
        vehicle->addWheel(toBt(w.position * scale - b->com), btVector3(0, -1, 0),
                          btVector3(-1, 0, 0), s.restLength, s.wheelRadius, tuning, w.steered);
    info.m_rollInfluence = s.rollInfluence;
  }
  raycaster->watch(*vehicle);
  antiRoll = std::make_unique<AntiRollBars>(*vehicle, s.antiRoll);
  b->body->setActivationState(DISABLE_DEACTIVATION);
  setActing(!b->kinematic);
  return true;
}

void CarPhysics::Rig::setActing(bool on) {
  if (on == acting) return;
  if (on) {
    // Released from kinematic, the world hands the body back able to sleep, as it does a crate;
    // a car must not: its wheels push it through the vehicle action, which never wakes it, so a
    // car that stood a couple of seconds (at a red light after a pick-up) would not drive off.
    body->body->setActivationState(DISABLE_DEACTIVATION);
    world->world->addAction(vehicle.get());
    world->world->addAction(antiRoll.get());
  } else {
    world->world->removeAction(vehicle.get());
    world->world->removeAction(antiRoll.get());
  }
  acting = on;
}

void CarPhysics::Rig::beforeSubsteps(double substep) {
  // A stopped (kinematic) car keeps its wheels out of the step: Bullet's friction solve has
  // nothing to push against and would fill the wheels with nonsense.
  setActing(!body->kinematic);
  btRaycastVehicle& rv = *vehicle;
  for (int i = 0; i < rv.getNumWheels(); ++i) {
    const auto& w = car.setup_.wheels[i];
    rv.applyEngineForce(w.driven ? car.engine_ : 0.f, i);
    rv.setBrake(car.brake_ * static_cast<float>(substep), i);  // Bullet brakes by impulse per step
    rv.setSteeringValue(w.steered ? car.steer_ : 0.f, i);
  }
}

void CarPhysics::Rig::detach() {
  if (world->world) setActing(false);
  acting = false;
  antiRoll.reset();
  vehicle.reset();
  raycaster.reset();
  body = nullptr;
}

// ---------------------------------------------------------------- CarPhysics

CarPhysics::CarPhysics(RigidBody& chassis, Setup setup)
    : chassis_(&chassis), chassisLife_(chassis.weak_from_this()), setup_(std::move(setup)) {
  // The wheels join the world with the chassis body, at the next step.
  if (PhysicsWorld* w = PhysicsWorld::of(chassis)) rig_ = std::make_unique<Rig>(*this, w->impl());
}

CarPhysics::~CarPhysics() = default;

void CarPhysics::drive(float engineForce, float brakeForce, float steer) {
  engine_ = engineForce;
  brake_ = std::max(0.f, brakeForce);
  steer_ = steer;
}

bool CarPhysics::attached() const { return rig_ && rig_->vehicle; }

btRaycastVehicle* CarPhysics::bulletVehicle() const { return rig_ ? rig_->vehicle.get() : nullptr; }

float CarPhysics::forwardSpeed() const {
  if (chassisLife_.expired()) return 0.f;
  return glm::dot(chassis_->velocity(), chassis_->transform().forward());
}

CarPhysics::WheelState CarPhysics::wheel(int i) const {
  WheelState s;
  if (i < 0 || i >= wheelCount() || chassisLife_.expired()) return s;
  const glm::quat body = chassis_->transform().rotation();
  float spin = 0.f, steer = setup_.wheels[i].steered ? steer_ : 0.f;
  if (rig_ && rig_->vehicle) {
    btRaycastVehicle& v = *rig_->vehicle;
    btWheelInfo& info = v.getWheelInfo(i);
    // Bullet's wheel placement forgets the ground contact of the last step; keep it.
    s.grounded = info.m_raycastInfo.m_isInContact;
    if (const WheelGround& g = rig_->raycaster->ground(i); s.grounded && !g.life.expired())
      s.ground = g.collider;
    // Where the wheel is now: its mount and spring direction on the chassis as it stands, and the
    // spring's length. Only the position is wanted (our own frame turns the model below), so the
    // spin and steering basis of Bullet's full placement, which its next step makes afresh before
    // it reads it, is left alone.
    v.updateWheelTransformsWS(info, false);
    info.m_raycastInfo.m_isInContact = s.grounded;
    info.m_worldTransform.setOrigin(info.m_raycastInfo.m_hardPointWS +
                                    info.m_raycastInfo.m_wheelDirectionWS *
                                        info.m_raycastInfo.m_suspensionLength);
    s.position = toGlm(info.m_worldTransform.getOrigin());
    s.suspension = info.m_raycastInfo.m_suspensionLength;
    spin = info.m_rotation;
    steer = info.m_steering;
  } else {
    const glm::mat4 m = chassis_->transform().worldMatrix();
    s.position = glm::vec3(m * glm::vec4(setup_.wheels[i].position, 1.f)) -
                 body * glm::vec3(0.f, setup_.restLength, 0.f);
    s.suspension = setup_.restLength;
  }
  // Our own frame for the wheel rather than Bullet's: turned by the steering about the car's up,
  // then rolled about its axle (+X), so a wheel model built along X just spins.
  s.rotation = body * glm::angleAxis(steer, glm::vec3(0.f, 1.f, 0.f)) *
               glm::angleAxis(spin, glm::vec3(1.f, 0.f, 0.f));
  return s;
}

void CarPhysics::wheelsInChassis(std::vector<WheelState>& out) const {
  out.assign(chassisLife_.expired() ? 0 : wheelCount(), WheelState{});
  if (out.empty()) return;
  // The chassis' world scale: none while nothing up its chain is scaled (as cars are), so its
  // world matrix is not asked for.
  glm::vec3 scale(1.f);
  for (const SceneObject* o = &chassis_->object(); o; o = o->parent())
    if (o->transform().localScale() != glm::vec3(1.f)) {
      scale = lossyScale(chassis_->transform().worldMatrix());
      break;
    }
  const btRaycastVehicle* v = rig_ ? rig_->vehicle.get() : nullptr;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    WheelState& s = out[i];
    float spin = 0.f, steer = setup_.wheels[i].steered ? steer_ : 0.f;
    if (v) {
      const btWheelInfo& info = v->getWheelInfo(i);
      s.grounded = info.m_raycastInfo.m_isInContact;
      s.suspension = info.m_raycastInfo.m_suspensionLength;
      // Bullet keeps the mount and the spring's direction in the body's frame: the object's
      // turn, without its scale, about the centre of mass.
      const btVector3 at = info.m_chassisConnectionPointCS + info.m_wheelDirectionCS * s.suspension;
      s.position = (toGlm(at) + rig_->body->com) / scale;
      spin = info.m_rotation;
      steer = info.m_steering;
    } else {
      s.position = setup_.wheels[i].position - glm::vec3(0.f, setup_.restLength / scale.y, 0.f);
      s.suspension = setup_.restLength;
    }
    // As wheel(): the steering about up, then the roll about +X, multiplied out.
    const float cs = std::cos(steer * 0.5f), ss = std::sin(steer * 0.5f);
    const float cr = std::cos(spin * 0.5f), sr = std::sin(spin * 0.5f);
    s.rotation = glm::quat(cs * cr, cs * sr, ss * cr, -ss * sr);
  }
}

}  // namespace engine
