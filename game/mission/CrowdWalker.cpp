#include "game/mission/CrowdWalker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "game/mission/GameManager.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(CrowdWalker) {
  d.field("path", &CrowdWalker::path);
  d.field("zebras", &CrowdWalker::zebras);
  d.field("height", &CrowdWalker::height);
  d.field("speed", &CrowdWalker::speed);
  d.field("kerbWait", &CrowdWalker::kerbWait);
  d.field("clearance", &CrowdWalker::clearance);
  d.field("crossingClear", &CrowdWalker::crossingClear);
  d.field("carHalfLength", &CrowdWalker::carHalfLength);
  d.field("carHalfWidth", &CrowdWalker::carHalfWidth);
  d.field("farFromTaxi", &CrowdWalker::farFromTaxi);
  d.field("farStepFrames", &CrowdWalker::farStepFrames);
}

namespace {

// The scene's cars as the crowd sees them this frame: where each stands, its heading and how fast
// it goes (from how far it moved since the last frame, so that a car moved by a script counts as
// moving too). Worked out once a frame for all the walkers; the list of bodies is looked up
// again only when the scene's tree changes.
struct Car {
  glm::vec2 position{0.f}, forward{0.f, 1.f};
  glm::vec2 velocity{0.f};
  float speed = 0.f;
};

struct Cars {
  const engine::Engine* engine = nullptr;
  uint64_t tree = 0, frame = 0;
  double time = 0;
  bool fresh = false;
  std::vector<engine::Ref<engine::RigidBody>> bodies;
  std::vector<glm::vec2> last;
  std::vector<char> seenLast;  // last frame's place is known (the body was live then)
  std::vector<Car> now;
  std::vector<Car> standing;  // those of `now` slower than CrowdWalker::kStanding, in order
};

Cars& carsFor(const engine::Engine& e) {
  static Cars cars;
  const uint64_t frame = e.time().frame;
  if (cars.fresh && cars.engine == &e && cars.frame == frame && cars.tree == e.treeVersion())
    return cars;
  const bool sameList = cars.engine == &e && cars.tree == e.treeVersion() && frame >= cars.frame;
  // Speeds come from the places at the last look, a few frames back at most.
  const bool nextFrame = sameList && frame > cars.frame && frame <= cars.frame + 8;
  if (!sameList) {
    cars.bodies.clear();
    for (engine::Component* c : e.findComponents(engine::RigidBody::staticTypeName, false))
      cars.bodies.push_back(c->ref<engine::RigidBody>());
    cars.last.assign(cars.bodies.size(), glm::vec2(0.f));
    cars.seenLast.assign(cars.bodies.size(), 0);
  }
  const float dt = static_cast<float>(e.time().time - cars.time);
  cars.now.clear();
  cars.standing.clear();
  for (std::size_t i = 0; i < cars.bodies.size(); ++i) {
    engine::RigidBody* b = cars.bodies[i].raw();
    if (!b || !b->activeAndEnabled()) {
      cars.seenLast[i] = 0;
      continue;
    }
    const engine::Transform& t = b->object().transform();
    const glm::vec3 p = t.position();
    const glm::vec3 f = t.rotation() * glm::vec3(0.f, 0.f, 1.f);
    Car car;
    car.position = {p.x, p.z};
    const glm::vec2 flat{f.x, f.z};
    if (glm::dot(flat, flat) > 1e-6f) car.forward = glm::normalize(flat);
    // A car first seen this frame, or seen after a gap, is taken as moving: it cannot be known
    // to stand.
    if (nextFrame && cars.seenLast[i] && dt > 0.f) {
      car.velocity = (car.position - cars.last[i]) / dt;
      car.speed = glm::length(car.velocity);
    } else {
      car.speed = 1e9f;
    }
    cars.last[i] = car.position;
    cars.seenLast[i] = 1;
    cars.now.push_back(car);
    if (car.speed < CrowdWalker::kStanding) cars.standing.push_back(car);
  }
  cars.engine = &e;
  cars.tree = e.treeVersion();
  cars.frame = frame;
  cars.time = e.time().time;
  cars.fresh = true;
  return cars;
}

// How far a point is outside a car's box grown by `margin` (0 or less: inside).
bool insideCar(const Car& car, glm::vec2 p, float halfLength, float halfWidth) {
  const glm::vec2 d = p - car.position;
  const glm::vec2 side{car.forward.y, -car.forward.x};
  return std::abs(glm::dot(d, car.forward)) < halfLength && std::abs(glm::dot(d, side)) < halfWidth;
}

constexpr float kWalkerRadius = 0.45f;  // the body's half width, and a little

// Where the taxi is this frame (x, z), looked up once a frame for the whole crowd; false without
// one.
bool taxiAt(const engine::Engine& e, glm::vec2& at) {
  static struct {
    const engine::Engine* engine = nullptr;
    uint64_t frame = 0;
    bool found = false;
    glm::vec2 at{0.f};
  } seen;
  const uint64_t frame = e.time().frame;
  if (seen.engine != &e || seen.frame != frame) {
    seen.engine = &e;
    seen.frame = frame;
    seen.found = false;
    if (auto* gm = GameManager::instance.live())
      if (auto* taxi = gm->player.live(); taxi && taxi->activeInHierarchy()) {
        const glm::vec3 p = taxi->transform().position();
        seen.at = {p.x, p.z};
        seen.found = true;
      }
  }
  at = seen.at;
  return seen.found;
}

}  // namespace

float CrowdWalker::lengthOf(int s) const {
  const int n = path.size();
  return glm::distance(path[s], path[(s + 1) % n]);
}

float CrowdWalker::loopLength() const {
  float total = 0.f;
  for (int s = 0; s < path.size(); ++s) total += lengthOf(s);
  return total;
}

bool CrowdWalker::isZebra(int s) const {
  return std::find(zebras.begin(), zebras.end(), s) != zebras.end();
}

glm::vec2 CrowdWalker::pointOf(int s, float a) const {
  const int n = path.size();
  const glm::vec2 from = path[s], to = path[(s + 1) % n];
  const float len = glm::distance(from, to);
  return len > 0.f ? from + (to - from) * (a / len) : from;
}

engine::Animator* CrowdWalker::animator() {
  if (auto* a = animator_.raw()) return a;
  if (auto* a = object().getComponentInChildren<engine::Animator>()) {
    animator_ = a->ref<engine::Animator>();
    return a;
  }
  return nullptr;
}

void CrowdWalker::placeAt(float metres) {
  guard([&] {
    if (path.size() < 2) return;
    const float total = loopLength();
    float m = total > 0.f ? std::fmod(std::max(metres, 0.f), total) : 0.f;
    stretch_ = 0;
    while (stretch_ < path.size() - 1 && m >= lengthOf(stretch_)) m -= lengthOf(stretch_++);
    along_ = m;
    // Nobody starts in the middle of a road: a place on a zebra moves to its far kerb.
    if (isZebra(stretch_) && along_ > 0.f) {
      stretch_ = (stretch_ + 1) % path.size();
      along_ = 0.f;
    }
    atKerb_ = 0.f;
    crossing_ = false;
    const glm::vec2 p = at_ = pointOf(stretch_, along_);
    object().transform().setPosition({p.x, height, p.y});
    face();
  });
}

void CrowdWalker::face() {
  const glm::vec2 d = path[(stretch_ + 1) % path.size()] - path[stretch_];
  if (glm::dot(d, d) < 1e-8f) return;
  const float yaw = std::atan2(d.x, d.y);
  object().transform().setRotation(glm::angleAxis(yaw, glm::vec3(0.f, 1.f, 0.f)));
}

void CrowdWalker::onSceneStart() {
  guard([&] {
    // Which of the step frames is this walker's: spread by where it starts, the same every run.
    const glm::vec3 at0 = object().transform().position();
    turn_ = static_cast<uint64_t>(std::abs(at0.x * 7.f + at0.z * 13.f)) % 60u;
    if (path.size() < 2) return;
    const glm::vec3 p = object().transform().position();
    // Where the scene put it, to the nearest place on the loop.
    float best = 1e30f, at = 0.f, start = 0.f;
    for (int s = 0; s < path.size(); ++s) {
      const glm::vec2 a = path[s], b = path[(s + 1) % path.size()];
      const float len = glm::distance(a, b);
      const float u =
          len > 0.f ? std::clamp(glm::dot(glm::vec2(p.x, p.z) - a, b - a) / (len * len), 0.f, 1.f)
                    : 0.f;
      const float d = glm::distance(a + (b - a) * u, glm::vec2(p.x, p.z));
      if (d < best) best = d, at = start + u * len;
      start += len;
    }
    placeAt(at);
  });
}

bool CrowdWalker::standingCarAhead() {
  const Cars& cars = carsFor(object().engine());
  if (cars.standing.empty()) return false;
  const glm::vec2 here = pointOf(stretch_, along_);
  const float reach = clearance + carHalfLength + kWalkerRadius;
  const float hl = carHalfLength + kWalkerRadius, hw = carHalfWidth + kWalkerRadius;
  for (const Car& car : cars.standing) {
    // Most standing cars are streets away: a box round the reach turns them down before the
    // distance is worked out.
    const glm::vec2 off = car.position - here;
    if (std::abs(off.x) > reach || std::abs(off.y) > reach) continue;
    if (glm::distance(car.position, here) > reach) continue;
    // A walker already inside a car's box (the car stopped on top of it) walks on out of it.
    if (insideCar(car, here, hl, hw)) continue;
    // The way ahead, in steps of a quarter metre, over the stretch and on into the next ones.
    int s = stretch_;
    float a = along_;
    for (float gone = 0.f; gone < clearance;) {
      const float step = std::min(0.25f, clearance - gone);
      a += step;
      gone += step;
      for (int guardSteps = 0; a > lengthOf(s) && guardSteps < path.size(); ++guardSteps) {
        a -= lengthOf(s);
        s = (s + 1) % path.size();
      }
      if (insideCar(car, pointOf(s, a), hl, hw)) return true;
    }
  }
  return false;
}

bool CrowdWalker::carNearCrossing() {
  const Cars& cars = carsFor(object().engine());
  const glm::vec2 mid = pointOf(stretch_, lengthOf(stretch_) / 2.f);
  // Over in this long, and a little: a car that would be here before that is too close, however
  // far it still is.
  const float over = lengthOf(stretch_) / std::max(speed, 0.1f) + 2.f;
  for (const Car& car : cars.now) {
    if (car.speed < kStanding) continue;
    const float d = glm::distance(car.position, mid);
    if (d < crossingClear) return true;
    const float closing = glm::dot(car.velocity, (mid - car.position) / d);
    if (closing > 0.f && d < closing * over) return true;
  }
  return false;
}

void CrowdWalker::show(bool walkingNow) {
  if (shown_ && walkingNow == walking_) return;
  walking_ = walkingNow;
  shown_ = true;
  if (auto* a = animator()) a->setBool("Walk", walking_);
}

void CrowdWalker::onFrame() {
  guard([&] {
    if (path.size() < 2) return;
    const float frameDt = static_cast<float>(object().engine().time().deltaTime);
    if (frameDt <= 0.f) return;
    // A walker looks and steps every kStepFrames frames (farStepFrames far from the taxi), the
    // walkers of a crowd in turn: at a walking pace that is a few centimetres a step, and it
    // spreads the crowd's cost of moving its bodies (their transforms and static colliders) over
    // the frames.
    pending_ += frameDt;
    const engine::Engine& e = object().engine();
    glm::vec2 taxi;
    if (taxiAt(e, taxi)) {
      const glm::vec2 d = at_ - taxi;
      far_ = glm::dot(d, d) > farFromTaxi * farFromTaxi;
    } else {
      far_ = false;
    }
    const uint64_t every =
        static_cast<uint64_t>(far_ ? std::max(farStepFrames, kStepFrames) : kStepFrames);
    if ((e.time().frame + turn_) % every != 0) return;
    const float dt = pending_;
    pending_ = 0.f;
    if (auto* a = animator(); a && a->stateName() == "Dead") {
      walking_ = false;
      return;
    }
    if (isZebra(stretch_) && !crossing_) {
      atKerb_ += dt;
      if (atKerb_ < kerbWait || carNearCrossing()) return show(false);
      crossing_ = true;
    }
    if (standingCarAhead()) return show(false);
    show(true);
    along_ += speed * dt;
    bool turned = false;
    while (along_ >= lengthOf(stretch_)) {
      along_ -= lengthOf(stretch_);
      stretch_ = (stretch_ + 1) % path.size();
      turned = true;
      crossing_ = false;
      atKerb_ = 0.f;
      // The kerb of a zebra is where the walk stops to look.
      if (isZebra(stretch_)) {
        along_ = 0.f;
        break;
      }
    }
    const glm::vec2 p = at_ = pointOf(stretch_, along_);
    object().transform().setPosition({p.x, height, p.y});
    if (turned) face();
  });
}

}  // namespace game
