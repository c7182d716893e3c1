#include "engine/vehicle/CarCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Wrap.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CameraClearance.h"
#include "engine/vehicle/CarController.h"

namespace engine {

TAXI_DESCRIBE(CarCamera) {
  d.field("target", &CarCamera::target);
  d.field("distance", &CarCamera::distance);
  d.field("height", &CarCamera::height);
  d.field("lookHeight", &CarCamera::lookHeight);
  d.field("lookAhead", &CarCamera::lookAhead);
  d.field("followTime", &CarCamera::followTime);
  d.field("turnTime", &CarCamera::turnTime);
  d.field("steerLead", &CarCamera::steerLead);
  d.field("slideLead", &CarCamera::slideLead);
  d.field("radius", &CarCamera::radius);
  d.op("snap", &CarCamera::snap);
}

namespace {

// A teleported car is met, not chased across the map.
constexpr float kJump = 25.f;

glm::vec3 headingOf(float yawDegrees) {
  const float r = glm::radians(yawDegrees);
  return {std::sin(r), 0.f, std::cos(r)};
}

}  // namespace

void CarCamera::snap() { placed_ = false; }

glm::quat CarCamera::lookRotation(const glm::vec3& dir) {
  const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);  // the cosine of the pitch
  if (flat < 1e-6f) {  // straight up or down: no heading to read
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float pitch = glm::degrees(std::asin(std::clamp(-dir.y, -1.f, 1.f)));
    return Transform::fromEuler({pitch, yaw, 0.f});
  }
  // Half of an angle from its cosine c and sine s: the larger of the two halves from the root,
  // the other from s = 2 sin(a/2) cos(a/2), so neither loses digits near a half turn.
  const auto half = [](float c, float s, float& ch, float& sh) {
    if (c >= 0.f) {
      ch = std::sqrt(0.5f * (1.f + c));
      sh = s / (2.f * ch);
    } else {
      sh = std::copysign(std::sqrt(0.5f * (1.f - c)), s);
      ch = s / (2.f * sh);
    }
  };
  float cy, sy, cx, sx;
  half(dir.z / flat, dir.x / flat, cy, sy);
  half(std::min(flat, 1.f), std::clamp(-dir.y, -1.f, 1.f), cx, sx);
  return glm::quat(cy * cx, cy * sx, sy * cx, -sy * sx);  // the yaw's turn times the pitch's
}

void CarCamera::onEnable() { placed_ = false; }

void CarCamera::onFrame() {
  const float dt = static_cast<float>(object().engine().time().deltaTime);
  follow(dt, !placed_);
}

void CarCamera::findParts(const SceneObject& followed) {
  if (partsOf_.raw() != &followed) {
    partsOf_ = followed.shared_from_this();
    car_ = nullptr;
    body_ = nullptr;
  }
  if (!car_) car_ = followed.getComponent<CarController>();
  if (!body_) body_ = followed.getComponent<RigidBody>();
}

void CarCamera::follow(float dt, bool jump) {
  SceneObject* followed = target.live();
  if (!followed || !followed->activeInHierarchy()) {
    CarController* driven = CarController::active();
    followed = driven ? &driven->object() : nullptr;
  }
  if (!followed) return;
  if (followed != followed_) jump = true;  // a new car is met where it stands
  followed_ = followed;
  if (dt <= 0.f && !jump) return;  // frozen game time: the view holds still too
  const Transform& car = followed->transform();
  const glm::vec3 carPos = car.position();
  if (placed_ && glm::length(carPos - lastTarget_) > kJump) jump = true;
  lastTarget_ = carPos;

  const glm::vec3 fwd = car.forward();
  const float carYaw = glm::degrees(std::atan2(fwd.x, fwd.z));
  float lead = 0.f;
  findParts(*followed);
  if (auto* c = car_) lead += steerLead * c->steering();
  if (auto* b = body_) {
    const glm::vec3 v = b->velocity();
    const glm::vec2 flat(v.x, v.z);
    // Only when going forwards at some speed: reversing or creeping would swing it round.
    if (glm::length(flat) > 2.f && glm::dot(v, fwd) > 0.f)
      lead += slideLead * wrapDegrees(glm::degrees(std::atan2(v.x, v.z)) - carYaw);
  }
  const float wantYaw = carYaw + lead;

  if (jump) {
    yaw_ = wantYaw;
    yawVel_ = 0.f;
  } else {
    // Chase the nearest way round.
    const float near = yaw_ + wrapDegrees(wantYaw - yaw_);
    yaw_ = smoothDamp(yaw_, near, yawVel_, turnTime, dt);
  }
  const glm::vec3 heading = headingOf(yaw_);
  const glm::vec3 up(0.f, 1.f, 0.f);
  const glm::vec3 pivot = carPos + up * lookHeight;
  const glm::vec3 want = carPos + up * height - heading * distance;
  if (jump) {
    place_ = want;
    placeVel_ = glm::vec3(0.f);
  } else {
    place_ = smoothDamp(place_, want, placeVel_, followTime, dt);
  }

  // Walls: the camera never stands further out than the sweep from the car allows.
  const glm::vec3 eye = walls_.place(*this, pivot, place_, radius, followTime, dt, jump, -heading);

  const glm::vec3 look = pivot + heading * lookAhead - eye;
  Transform& t = transform();
  t.setPosition(eye);
  if (glm::length(look) > 1e-4f) {
    t.setRotation(lookRotation(glm::normalize(look)));
  }
  placed_ = true;
}

}  // namespace engine
