#include "engine/vehicle/CarRecovery.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/physics/CarPhysics.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"

namespace engine {

TAXI_DESCRIBE(CarRecovery) {
  d.field("fallDepth", &CarRecovery::fallDepth);
  d.field("flippedSeconds", &CarRecovery::flippedSeconds);
  d.field("samplesPerSecond", &CarRecovery::samplesPerSecond);
  d.field("liftHeight", &CarRecovery::liftHeight);
  d.field("flipAngle", &CarRecovery::flipAngle);
  d.field("restSpeed", &CarRecovery::restSpeed);
  d.field("roadAngle", &CarRecovery::roadAngle);
  d.field("roadTag", &CarRecovery::roadTag);
  d.field("roadHeading", &CarRecovery::roadHeading);
  d.field("stuckSeconds", &CarRecovery::stuckSeconds);
  d.field("stuckDistance", &CarRecovery::stuckDistance);
  d.field("stuckClearance", &CarRecovery::stuckClearance);
  d.field("stuckBackoff", &CarRecovery::stuckBackoff);
}

namespace {

constexpr float kMs = 3.6f;  // km/h per m/s

// A car moves at most this much further in one step than its speed explains (a hard landing, a
// push); more than that and someone put it somewhere.
constexpr float kJumpSlack = 1.f;

float yawOf(const glm::vec3& direction) {
  return glm::degrees(std::atan2(direction.x, direction.z));
}

// The length of a road strip, flat and of unit length: the longer level axis of a box collider
// whose one side is at least twice the other. None for a square or a shape other than a box.
std::optional<glm::vec2> stripAxis(const Collider& c) {
  if (c.shape != ColliderShape::box) return std::nullopt;
  const glm::mat4 m = c.transform().worldMatrix();
  const glm::vec2 x = glm::vec2(m[0].x, m[0].z) * c.size.x;
  const glm::vec2 z = glm::vec2(m[2].x, m[2].z) * c.size.z;
  const float lx = glm::length(x), lz = glm::length(z);
  if (lx >= 2.f * lz && lx > 0.f) return x / lx;
  if (lz >= 2.f * lx && lz > 0.f) return z / lz;
  return std::nullopt;
}

}  // namespace

float TiltLimit::tiltOf(float upY) { return glm::degrees(std::acos(std::clamp(upY, -1.f, 1.f))); }

void TiltLimit::find(float angle) {
  angleBits_ = std::bit_cast<std::uint32_t>(angle);
  known_ = true;
  constexpr float inf = std::numeric_limits<float>::infinity();
  if (tiltOf(1.f) >= angle) {  // upright already counts: every height does
    below_ = above_ = inf;
    return;
  }
  if (!(tiltOf(-1.f) >= angle)) {  // not even upside down (or no angle at all)
    below_ = above_ = -inf;
    return;
  }
  // Heights in order as integers: tilted at lo, not at hi; close in on the last tilted one.
  const auto key = [](float f) {
    const auto b = std::bit_cast<std::int32_t>(f);
    return b < 0 ? std::numeric_limits<std::int32_t>::min() - b : b;
  };
  const auto height = [](std::int32_t k) {
    return std::bit_cast<float>(k < 0 ? std::numeric_limits<std::int32_t>::min() - k : k);
  };
  std::int64_t lo = key(-1.f), hi = key(1.f);
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (tiltOf(height(static_cast<std::int32_t>(mid))) >= angle)
      lo = mid;
    else
      hi = mid;
  }
  // The rounding of acos and degrees might wobble by an ulp or two next to the limit; a band far
  // wider than that is left to the acos itself, so the answer is the same wherever it wobbles.
  const float last = height(static_cast<std::int32_t>(lo));
  constexpr float kBand = 1e-4f;
  below_ = last - kBand;
  above_ = last + kBand;
}

bool TiltLimit::reached(float upY, float angle) {
  if (!known_ || std::bit_cast<std::uint32_t>(angle) != angleBits_) find(angle);
  if (upY < below_) return true;
  if (upY > above_) return false;
  return tiltOf(upY) >= angle;  // near the limit, or not a number
}

CarController* CarRecovery::car() {
  if (car_ && !destroyed()) return car_;
  car_ = object().getComponent<CarController>();
  return car_;
}

void CarRecovery::onEnable() {
  seen_ = false;
  flipped_ = sampleClock_ = 0.;
  road_.reset();
  trail_.clear();
  recoveries_ = 0;
  if (auto* w = PhysicsWorld::of(*this)) w->addListener(*this, *this);
}

void CarRecovery::onDisable() {
  if (auto* w = PhysicsWorld::of(*this)) w->removeListener(*this);
}

void CarRecovery::startAfresh(const glm::vec3& position) {
  start_ = {position, yawOf(transform().forward())};
  road_.reset();
  trail_.clear();
  groundHeight_ = position.y;
  flipped_ = sampleClock_ = 0.;
  stuckAt_ = position;
  stuckFor_ = 0.;
  seen_ = true;
}

void CarRecovery::beforeStep(double dtSeconds) {
  CarController* c = car();
  RigidBody* body = c ? c->body() : nullptr;
  if (!body || !c->physics()) {
    if (!warned_)
      object().engine().logError("[vehicle] '" + object().path() +
                                 "' has CarRecovery but no drivable car to put back");
    warned_ = true;
    return;
  }
  const float dt = static_cast<float>(dtSeconds);
  const glm::vec3 pos = transform().position();
  if (!seen_ || glm::length(pos - lastPosition_) > kJumpSlack + 2.f * lastSpeed_ * dt)
    startAfresh(pos);
  lastPosition_ = pos;
  const glm::vec3 velocity = body->velocity();
  lastSpeed_ = glm::length(velocity);
  // Stopped on purpose: whatever pose it is in is the level's business.
  if (body->isKinematic()) {
    flipped_ = 0.;
    stuckAt_ = pos;
    stuckFor_ = 0.;
    return;
  }

  if (pos.y < std::min(start_.position.y, groundHeight_) - fallDepth) {
    putBack(*c, "fell out of the world");
    return;
  }

  const glm::vec3 up = transform().rotation() * glm::vec3(0.f, 1.f, 0.f);
  if (flipLimit_.reached(up.y, flipAngle) && lastSpeed_ * kMs < restSpeed) {
    flipped_ += dtSeconds;
    // A hair of slack: sixty steps of 1/60 s add up to a touch under one second.
    if (flipped_ >= flippedSeconds - 1e-6) {
      putBack(*c, "lay on its roof or side");
      return;
    }
  } else {
    flipped_ = 0.;
  }

  if (stuck(*c, pos, dtSeconds)) {
    putBack(*c, "was stuck", &pos);
    return;
  }

  sampleClock_ += dtSeconds;
  const double period = samplesPerSecond > 0.f ? 1.0 / samplesPerSecond : 0.0;
  if (sampleClock_ + 1e-6 >= period) {
    sampleClock_ = 0.;
    sample(*c, up.y, velocity);
  }
}

bool CarRecovery::stuck(CarController& c, const glm::vec3& pos, double dt) {
  // Only a car the player asks to move can be stuck; one standing still on purpose is not.
  const bool asked = c.throttleInput() != 0.f;
  bool counting = stuckSeconds > 0.f && asked && glm::length(pos - stuckAt_) <= stuckDistance;
  // Held by something that moves (pushing another car, a person in front): that is the player's
  // business, and it may well move off by itself.
  if (counting)
    if (PhysicsWorld* w = PhysicsWorld::of(*this); w && w->moverNear(*c.body(), stuckClearance))
      counting = false;
  if (!counting) {
    stuckAt_ = pos;
    stuckFor_ = 0.;
    return false;
  }
  stuckFor_ += dt;
  return stuckFor_ >= stuckSeconds - 1e-6;  // the same slack as the flipped count
}

bool CarRecovery::isRoad(const Collider* ground) const {
  if (roadTag.empty()) return true;
  return ground && ground->object().tag == roadTag;
}

void CarRecovery::sample(CarController& c, float upY, const glm::vec3& velocity) {
  const CarPhysics& physics = *c.physics();
  const int wheels = physics.wheelCount();
  int grounded = 0, onRoad = 0;
  const Collider* road = nullptr;
  for (int i = 0; i < wheels; ++i) {
    const CarPhysics::WheelState w = physics.wheel(i);
    if (!w.grounded) continue;
    ++grounded;
    if (!isRoad(w.ground)) continue;
    ++onRoad;
    if (!road) road = w.ground;
  }
  // All but one of four: a kerb or a bump lifts a wheel now and then.
  if (wheels == 0 || 4 * grounded < 3 * wheels) return;
  const glm::vec3 pos = transform().position();
  groundHeight_ = pos.y;
  const glm::vec3 travel{velocity.x, 0.f, velocity.z};
  if (TiltLimit::tiltOf(upY) >= roadAngle || glm::length(travel) * kMs < restSpeed) return;
  if (4 * onRoad < 3 * wheels) return;  // on the grass, a pavement, a car park: not a road
  float yaw = yawOf(travel);
  if (const auto axis = road ? stripAxis(*road) : std::nullopt) {
    const glm::vec2 way = glm::normalize(glm::vec2(travel.x, travel.z));
    const glm::vec2 along = glm::dot(way, *axis) < 0.f ? -*axis : *axis;
    if (glm::degrees(std::acos(std::clamp(glm::dot(way, along), -1.f, 1.f))) > roadHeading) return;
    yaw = yawOf({along.x, 0.f, along.y});
  }
  road_ = Pose{pos, yaw};
  trail_.push_back(*road_);
  if (trail_.size() > kTrail) trail_.pop_front();
}

void CarRecovery::putBack(CarController& c, const char* why, const glm::vec3* awayFrom) {
  const Pose* to = road_ ? &*road_ : &start_;
  if (awayFrom && !trail_.empty()) {
    to = &trail_.front();
    for (auto it = trail_.rbegin(); it != trail_.rend(); ++it)
      if (glm::length(it->position - *awayFrom) >= stuckBackoff) {
        to = &*it;
        break;
      }
  }
  const Pose p = *to;
  c.teleport(p.position + glm::vec3(0.f, liftHeight, 0.f), p.yaw);
  lastPosition_ = transform().position();
  lastSpeed_ = 0.f;
  flipped_ = sampleClock_ = 0.;
  stuckAt_ = lastPosition_;
  stuckFor_ = 0.;
  ++recoveries_;
  object().engine().logInfo("[vehicle] car '" + object().path() + "' " + why +
                            "; put back on the road");
}

}  // namespace engine
