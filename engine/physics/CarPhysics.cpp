#include "engine/physics/CarPhysics.h"

#include <algorithm>

#include "engine/physics/WorldImpl.h"

namespace engine {

CarPhysics::CarPhysics(RigidBody& chassis, Setup setup)
    : world_(PhysicsWorld::of(chassis)),
      chassis_(&chassis),
      chassisLife_(chassis.weak_from_this()),
      setup_(std::move(setup)) {
  // The wheels join the world with the chassis body, at the next step.
  if (world_) world_->impl().cars.push_back(this);
}

CarPhysics::~CarPhysics() {
  if (!world_) return;
  auto& m = world_->impl();
  for (auto& v : m.vehicles)
    if (v->owner == this) {
      if (v->acting) {
        m.world->removeAction(v->vehicle.get());
        m.world->removeAction(v->antiRoll.get());
      }
      v->owner = nullptr;
    }
  m.vehicles.erase(
      std::remove_if(m.vehicles.begin(), m.vehicles.end(), [](auto& v) { return !v->owner; }),
      m.vehicles.end());
  m.cars.erase(std::remove(m.cars.begin(), m.cars.end(), this), m.cars.end());
}

void CarPhysics::drive(float engineForce, float brakeForce, float steer) {
  engine_ = engineForce;
  brake_ = std::max(0.f, brakeForce);
  steer_ = steer;
}

bool CarPhysics::attached() const { return record_ != nullptr; }

float CarPhysics::forwardSpeed() const {
  if (chassisLife_.expired()) return 0.f;
  return glm::dot(chassis_->velocity(), chassis_->transform().forward());
}

CarPhysics::WheelState CarPhysics::wheel(int i) const {
  WheelState s;
  if (i < 0 || i >= wheelCount() || chassisLife_.expired()) return s;
  const glm::quat body = chassis_->transform().rotation();
  float spin = 0.f, steer = setup_.wheels[i].steered ? steer_ : 0.f;
  if (auto* v = static_cast<VehicleRec*>(record_)) {
    btWheelInfo& info = v->vehicle->getWheelInfo(i);
    // Bullet's wheel placement forgets the ground contact of the last step; keep it.
    s.grounded = info.m_raycastInfo.m_isInContact;
    v->vehicle->updateWheelTransform(i, false);
    info.m_raycastInfo.m_isInContact = s.grounded;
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

}  // namespace engine
