/*
 * Drives a pool of cars along the lanes of a road network and through its crossings. Switching on
 * finds which lanes the level's route uses, fills lane slots in a seeded order and gives each slot
 * one pool car. Each frame then takes one snapshot of the cars, the taxi and the people before
 * anything moves; a car asks that snapshot and the crossing ahead how many metres it has free,
 * turns the answer into a speed, and advances along its lane or turn curve. The snapshot has to be
 * gathered first, because the room, zebra and taxi checks all read from it. Switching off hides
 * the cars and forgets them.
 */
#include "game/mission/Traffic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/RoadNetwork.h"
#include "game/mission/GameManager.h"
#include "game/mission/TrafficLights.h"

namespace game {

TAXI_DESCRIBE(Traffic) {
  d.field("roads", &Traffic::roads);
  d.field("cars", &Traffic::cars);
  d.field("keepClearOf", &Traffic::keepClearOf);
  d.field("nearRoute", &Traffic::nearRoute);
  d.field("taxi", &Traffic::taxi);
  d.field("count", &Traffic::count);
  d.field("seed", &Traffic::seed);
  d.field("speedLimit", &Traffic::speedLimit);
  d.field("acceleration", &Traffic::acceleration);
  d.field("braking", &Traffic::braking);
  d.field("gap", &Traffic::gap);
  d.field("carLength", &Traffic::carLength);
  d.field("carWidth", &Traffic::carWidth);
  d.field("lookAhead", &Traffic::lookAhead);
  d.field("stopBack", &Traffic::stopBack);
  d.field("yieldRadius", &Traffic::yieldRadius);
  d.field("hornSeconds", &Traffic::hornSeconds);
  d.field("bodyRadius", &Traffic::bodyRadius);
  d.field("farFromTaxi", &Traffic::farFromTaxi);
  d.field("farStepFrames", &Traffic::farStepFrames);
  d.field("civilianTag", &Traffic::civilianTag);
  d.field("moving", &Traffic::moving);
  d.field("horns", &Traffic::horns);
}

namespace {

constexpr float kTaxiHalfLength = 2.2f, kTaxiHalfWidth = 1.f;
constexpr float kPersonRadius = 0.4f;
constexpr float kMovingSpeed = 0.3f;  // m/s: slower than this a car stands
constexpr float kBox = 7.f;           // half a crossing box, with the kerb

// Sideways distance of offset d from the line along f, on the ground; f must have length 1 in x
// and z for the result to be in metres.
float across(const glm::vec3& d, const glm::vec3& f) { return std::abs(d.x * f.z - d.z * f.x); }
float flatDot(const glm::vec3& a, const glm::vec3& b) { return a.x * b.x + a.z * b.z; }

glm::vec3 bezier(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, float t) {
  const float u = 1.f - t;
  return u * u * a + 2.f * u * t * b + t * t * c;
}

// The curve's derivative at t, flattened and scaled to length 1. Where the derivative is zero it
// answers +z, so the heading never comes from a division by zero.
glm::vec3 bezierDirection(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, float t) {
  const glm::vec3 d = 2.f * (1.f - t) * (b - a) + 2.f * t * (c - b);
  const float l = std::hypot(d.x, d.z);
  return l > 0.f ? glm::vec3(d.x / l, 0.f, d.z / l) : glm::vec3(0.f, 0.f, 1.f);
}

// Walks the whole subtree but does not test `o` itself. Objects that are switched off are
// collected too, so gatherObstacles checks for activity each frame.
void collectTagged(engine::SceneObject& o, const std::string& tag,
                   std::vector<engine::Ref<engine::SceneObject>>& out) {
  for (const auto& c : o.children()) {
    if (c->tag == tag) out.emplace_back(c);
    collectTagged(*c, tag, out);
  }
}

void collectMarkers(engine::SceneObject& o, std::vector<std::pair<glm::vec3, glm::vec3>>& out) {
  out.emplace_back(o.transform().position(), o.transform().forward());
  for (const auto& c : o.children()) collectMarkers(*c, out);
}

}  // namespace

// The `taxi` field wins when set; otherwise the controller's current player is asked again on each
// call, so a car handed over after this script was enabled is still found. Null until there is
// one.
engine::SceneObject* Traffic::theTaxi() const {
  if (auto* t = taxi.live()) return t;
  if (auto* gm = GameManager::instance.live()) return gm->player.live();
  return nullptr;
}

void Traffic::onEnable() {
  cars_.clear();
  moving = 0;
  horns = 0;
  taxiSeen_ = false;
  lights_ = object().getComponent<TrafficLights>();
  auto* net = roads.live();
  auto* pool = cars.live();
  // With no road network or no pool, cars_ stays empty and onFrame returns at once.
  if (!net || !pool) return;

  civilians_.clear();
  if (auto* level = object().parent()) {
    collectTagged(*level, civilianTag, civilians_);
  } else {
    for (auto* root : object().engine().roots()) collectTagged(*root, civilianTag, civilians_);
  }

  // Lanes the level's route runs along: a marker (an arrow, a point, the start) on the lane's
  // centre line, facing along it.
  std::vector<std::pair<glm::vec3, glm::vec3>> markers;
  for (const auto& k : keepClearOf)
    if (auto* o = k.live()) collectMarkers(*o, markers);
  clear_.assign(static_cast<std::size_t>(net->laneCount()), 1);
  for (int l = 0; l < net->laneCount(); ++l) {
    const glm::vec3 s = net->laneStarts[l], dir = net->laneDirection(l);
    const float length = net->laneLength(l);
    for (const auto& [at, facing] : markers) {
      const float a = flatDot(at - s, dir);
      // A marker belongs to a lane when it lies within 2.5 m of its centre line and no more than 4
      // m beyond either end.
      if (a < -4.f || a > length + 4.f || across(at - s, dir) > 2.5f) continue;
      // Facing within about 60 degrees of the lane's direction marks it as route. The opposite
      // lane of the same road fails this test and stays open to traffic.
      if (flatDot(facing, dir) > 0.5f) clear_[static_cast<std::size_t>(l)] = 0;
    }
  }

  // Two places in each lane off the route, then the rest, in a seeded order.
  struct Slot {
    int lane;
    float along;
  };
  std::vector<Slot> slots, spare;
  for (int l = 0; l < net->laneCount(); ++l) {
    const float length = net->laneLength(l);
    // At 20% and 65% of the length: a 50 m lane gets places at 10 m and 32.5 m.
    for (float f : {0.2f, 0.65f})
      (clear_[static_cast<std::size_t>(l)] ? slots : spare).push_back({l, f * length});
  }
  // The raw generator and a hand-written shuffle give the same order for a seed with any standard
  // library; std::shuffle leaves its order to the implementation.
  std::mt19937 rnd(static_cast<std::uint32_t>(seed));
  const auto shuffle = [&rnd](std::vector<Slot>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rnd() % i]);
  };
  shuffle(slots);
  shuffle(spare);
  if (nearRoute > 0.f) {
    // Nearest the route first, in bands of a lane's width, each band still in its seeded order;
    // what is farther than nearRoute keeps its place after them.
    const auto band = [&](const Slot& slot) {
      const glm::vec3 at = net->pointOnLane(slot.lane, slot.along);
      float best = 1e30f;
      for (const auto& m : markers)
        best = std::min(best, std::hypot(m.first.x - at.x, m.first.z - at.z));
      // With nearRoute at 40, a slot 13 m from the closest marker falls in band 2 and one 50 m
      // away sorts last. The sort has to be stable, or the seeded order inside a band would be
      // lost.
      return best <= nearRoute ? static_cast<int>(best / 6.f) : std::numeric_limits<int>::max();
    };
    for (auto* v : {&slots, &spare})
      std::stable_sort(v->begin(), v->end(),
                       [&](const Slot& a, const Slot& b) { return band(a) < band(b); });
  }
  // Slots on the route come last, so they are used only once the clear lanes have run out.
  slots.insert(slots.end(), spare.begin(), spare.end());

  const auto& children = pool->children();
  // The shortest of the three sets the number: the count asked for (a negative one reads as 0),
  // the cars in the pool and the slots.
  const std::size_t n =
      std::min({static_cast<std::size_t>(std::max(0, count)), children.size(), slots.size()});
  cars_.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    Car& car = cars_[k];
    car.object = engine::Ref<engine::SceneObject>(children[k]);
    // Each car draws from its own generator, so its turns do not depend on how often other cars
    // have drawn. Seed 1 gives car 0 the value 7919 and car 1 the value 7920.
    car.rnd.seed(static_cast<std::uint32_t>(seed) * 7919u + static_cast<std::uint32_t>(k));
    car.lane = slots[k].lane;
    car.along = slots[k].along;
    chooseNext(car);
    place(car);
    children[k]->setActive(true);
    if (auto* h = children[k]->child("Horn")) car.horn = h->getComponent<engine::AudioSource>();
    car.body = children[k]->getComponent<engine::RigidBody>();
    car.collider = children[k]->getComponent<engine::Collider>();
    car.bodyOn = true;
  }
}

void Traffic::onDisable() {
  for (auto& car : cars_)
    if (auto* o = car.object.live()) o->setActive(false);
  cars_.clear();
  moving = 0;
}

// Picks the lane after this one at random among those off the route: from 4, 7 and 9 with 7 on the
// route, it is 4 or 9. If all are on the route any of them will do, and a lane that leads nowhere
// gives -1, which ends the car's drive at the lane's end.
void Traffic::chooseNext(Car& car) {
  const auto options = roads->nextLanes(car.lane);
  std::vector<int> clear;
  for (const auto& o : options)
    if (clear_[static_cast<std::size_t>(o.lane)]) clear.push_back(o.lane);
  if (clear.empty())
    for (const auto& o : options) clear.push_back(o.lane);
  car.next = clear.empty() ? -1 : clear[car.rnd() % clear.size()];
}

// Needs car.next to be a real lane; onFrame calls it only after checking that.
void Traffic::startTurn(Car& car) {
  const auto& net = *roads;
  car.turning = true;
  car.t = 0.f;
  car.p0 = net.laneEnds[car.lane];
  car.p2 = net.laneStarts[car.next];
  const glm::vec3 d0 = net.laneDirection(car.lane), d2 = net.laneDirection(car.next);
  // Straight on, the curve is a line; a turn bends round the corner where the two lanes meet.
  car.p1 = flatDot(d0, d2) > 0.9f ? (car.p0 + car.p2) * 0.5f
                                  : car.p0 + d0 * flatDot(car.p2 - car.p0, d0);
  float length = 0.f;
  glm::vec3 last = car.p0;
  for (int i = 1; i <= 8; ++i) {
    const glm::vec3 p = bezier(car.p0, car.p1, car.p2, static_cast<float>(i) / 8.f);
    length += glm::distance(p, last);
    last = p;
  }
  // Eight chords stand in for the arc length. The floor of 0.1 m keeps onFrame from dividing by
  // zero when the two lane ends coincide.
  car.curveLength = std::max(length, 0.1f);
}

void Traffic::place(Car& car) {
  const auto& net = *roads;
  if (car.turning) {
    car.position = bezier(car.p0, car.p1, car.p2, car.t);
    car.forward = bezierDirection(car.p0, car.p1, car.p2, car.t);
  } else {
    car.position = net.pointOnLane(car.lane, car.along);
    car.forward = net.laneDirection(car.lane);
  }
  auto& t = car.object->transform();
  t.setPosition(car.position);
  // Along a lane the heading stays: only a turn (or the first placing) turns the car.
  if (car.forward != car.shownForward) {
    t.setRotation(glm::angleAxis(std::atan2(car.forward.x, car.forward.z), glm::vec3(0, 1, 0)));
    car.shownForward = car.forward;
  }
}

void Traffic::switchBody(Car& car, bool on) {
  if (car.bodyOn == on) return;
  car.bodyOn = on;
  // Switched on again, the body is built where the car now is.
  if (car.collider) car.collider->setEnabled(on);
  if (car.body) car.body->setEnabled(on);
}

// Answers once per zebra and frame: zebraTaken_ holds -1 until asked, then 0 or 1, and
// gatherObstacles resets it. A negative index means no zebra.
bool Traffic::civilianOn(int zebra) const {
  if (zebra < 0) return false;
  const auto z = static_cast<std::size_t>(zebra);
  if (z < zebraTaken_.size() && zebraTaken_[z] >= 0) return zebraTaken_[z] != 0;
  const auto& net = *roads;
  const glm::vec3 a = net.zebraStarts[zebra], b = net.zebraEnds[zebra];
  // The grid box must reach at least as far as onZebra can: a 4 m wide zebra gives 2 + 0.4 + 1 =
  // 3.4 m on each side. The exact test below decides.
  const float pad = net.zebraWidths[zebra] / 2 + kPersonRadius + 1.f;
  bool taken = false;
  nearby_.forEachNear({std::min(a.x, b.x) - pad, std::min(a.z, b.z) - pad},
                      {std::max(a.x, b.x) + pad, std::max(a.z, b.z) + pad}, [&](std::size_t i) {
                        const Obstacle& o = obstacles_[i];
                        if (!taken && o.kind == 2 && net.onZebra(zebra, o.position, kPersonRadius))
                          taken = true;
                      });
  if (z < zebraTaken_.size()) zebraTaken_[z] = taken ? 1 : 0;
  return taken;
}

// Metres the car may still drive before the crossing stops it; lookAhead means that nothing there
// does. A car already turning is never held here, so it cannot stop in the box for a light.
float Traffic::roomAtCrossing(const Car& car) const {
  const auto& net = *roads;
  if (car.turning) return lookAhead;
  if (car.next < 0) return net.laneLength(car.lane) - car.along;
  // `along` is the car's centre, hence the half length. On a 50 m lane with stopBack 1 and a 4 m
  // car at 40 m, 7 m are left.
  const float toStop = net.laneLength(car.lane) - stopBack - carLength / 2 - car.along;
  // The 5 cm of tolerance keeps a car waiting at the line from counting as past it through
  // rounding, which would send it through a red light.
  if (toStop < -0.05f) return lookAhead;  // past the stop line: clear the crossing
  // Further off than a car at the limit needs to stop, nothing at the crossing holds it yet.
  if (toStop > speedLimit * speedLimit / (2.f * braking) + 2.f) return lookAhead;
  const float stopHere = std::max(0.f, toStop);
  const int crossing = net.laneTo[car.lane];
  if (lights_) {
    const LightState s = lights_->state(crossing, net.laneLightGroup(car.lane));
    if (s == LightState::red) return stopHere;
    // Amber stops only a car that can still brake in time: at 8 m/s with braking 4 it needs 8 m,
    // so with 7 m left it drives on.
    if (s == LightState::amber && toStop >= car.speed * car.speed / (2.f * braking))
      return stopHere;
  }
  // Both zebras must be free before the car sets off, because this method no longer holds it once
  // it is turning.
  if (civilianOn(net.zebraAhead(car.lane)) || civilianOn(net.zebraBehind(car.next)))
    return stopHere;
  if (taxiSeen_) {
    const glm::vec3 centre = net.crossingCentres[crossing];
    const glm::vec3 d = taxiLast_ - centre;
    const bool inBox = std::abs(d.x) < kBox && std::abs(d.z) < kBox;
    const glm::vec3 fromCar = taxiLast_ - car.position;
    // A taxi queuing behind in the same lane must not hold the car, or the two would wait for each
    // other.
    const bool behind = flatDot(fromCar, car.forward) < 0.f && across(fromCar, car.forward) < 2.5f;
    const bool coming = std::hypot(d.x, d.z) < yieldRadius && flatDot(taxiVelocity_, -d) > 0.f &&
                        std::hypot(taxiVelocity_.x, taxiVelocity_.z) > 1.5f;
    if (!behind && (inBox || coming)) return stopHere;
  }
  return lookAhead;
}

// The smaller of the crossing's room and the free distance to the nearest obstacle ahead. It can
// be zero or negative when the car is already too close, which onFrame takes as a stop. `self` is
// the car's own index in obstacles_.
float Traffic::room(const Car& car, std::size_t self, bool& heldByTaxi) const {
  float best = roomAtCrossing(car);
  // Only obstacles near the stretch ahead can hold the car. They come in no set order, so of
  // those equally close the first in the list is the one that holds it, as if all were looked at
  // in turn.
  std::size_t holder = obstacles_.size();
  const float reach = lookAhead + carLength;
  // Must not be narrower than the sideways test below allows, or the grid would leave out
  // obstacles that count; the last metre is slack.
  const float side = carWidth / 2 + widestObstacle_ + 0.3f + 1.f;
  const glm::vec3 end = car.position + car.forward * reach;
  nearby_.forEachNear(
      {std::min(car.position.x, end.x) - side, std::min(car.position.z, end.z) - side},
      {std::max(car.position.x, end.x) + side, std::max(car.position.z, end.z) + side},
      [&](std::size_t i) {
        if (i == self) return;
        const Obstacle& o = obstacles_[i];
        const glm::vec3 d = o.position - car.position;
        const float ahead = flatDot(d, car.forward);
        if (ahead <= 0.f || ahead > lookAhead + carLength) return;
        if (across(d, car.forward) > carWidth / 2 + o.halfWidth + 0.3f) return;
        // Cars crossing or coming the other way are the lights' business, not a queue.
        if (o.kind == 0 && flatDot(o.forward, car.forward) < 0.3f) return;
        // Bumper to bumper, less the gap: a taxi 12 m ahead of a 4 m car with gap 2 leaves 12 - 2
        // - 2.2 - 2 = 5.8 m. A tie with the crossing's room leaves the crossing as the holder, so
        // no horn sounds.
        const float free = ahead - carLength / 2 - o.halfLength - gap;
        if (free < best || (free == best && holder < obstacles_.size() && i < holder)) {
          best = free;
          holder = i;
        }
      });
  heldByTaxi = holder < obstacles_.size() && obstacles_[holder].kind == 1;
  return best;
}

void Traffic::gatherObstacles() {
  obstacles_.clear();
  // Cars go in first and in the order of cars_, even one whose object is gone: room relies on car
  // k being obstacle k. The last field is the kind: 0 a car, 1 the taxi, 2 a person.
  for (const auto& car : cars_)
    obstacles_.push_back({car.position, car.forward, carLength / 2, carWidth / 2, 0});
  const double dt = object().engine().time().deltaTime;
  if (auto* t = theTaxi(); t && t->activeInHierarchy()) {
    const glm::vec3 p = t->transform().position();
    // Velocity is measured from the last frame's position. On the first sighting, or after the
    // taxi was away, it is zero, so a jump does not look like speed.
    taxiVelocity_ = taxiSeen_ && dt > 0 ? (p - taxiLast_) / static_cast<float>(dt) : glm::vec3(0);
    taxiLast_ = p;
    taxiSeen_ = true;
    obstacles_.push_back({p, t->transform().forward(), kTaxiHalfLength, kTaxiHalfWidth, 1});
  } else {
    taxiSeen_ = false;
  }
  for (const auto& c : civilians_) {
    auto* o = c.live();
    if (!o || !o->activeInHierarchy()) continue;
    const glm::vec3 p = o->transform().position();
    obstacles_.push_back({p, glm::vec3(0, 0, 1), kPersonRadius, kPersonRadius, 2});
  }
  zebraTaken_.assign(static_cast<std::size_t>(roads->zebraCount()), -1);
  obstacleAt_.clear();
  widestObstacle_ = 0.f;
  for (const Obstacle& o : obstacles_) {
    obstacleAt_.push_back(o.position);
    widestObstacle_ = std::max(widestObstacle_, o.halfWidth);
  }
  nearby_.build(obstacleAt_);
}

void Traffic::onFrame() {
  const float frameDt = static_cast<float>(object().engine().time().deltaTime);
  if (frameDt <= 0.f || cars_.empty() || !roads.live()) return;
  gatherObstacles();
  moving = 0;
  const uint64_t frame = object().engine().time().frame;
  // At least 1, since it is the divisor of a remainder below.
  const auto farEvery = static_cast<uint64_t>(std::max(1, farStepFrames));
  for (std::size_t k = 0; k < cars_.size(); ++k) {
    Car& car = cars_[k];
    if (!car.object.live()) continue;
    // Time a far car skips is saved up and spent in its next step, so it covers the same time in
    // fewer, longer steps.
    car.pending += frameDt;
    if (taxiSeen_) {
      const glm::vec3 d = car.position - taxiLast_;
      // Switching off happens farther out than switching on, so a car near the edge does not flip
      // each frame: with bodyRadius 40, on inside 40 m and off from 50 m.
      const float reach = car.bodyOn ? 1.25f * bodyRadius : bodyRadius;
      switchBody(car, d.x * d.x + d.z * d.z < reach * reach);
      car.far = d.x * d.x + d.z * d.z > farFromTaxi * farFromTaxi;
    } else {
      switchBody(car, true);  // no taxi to tell by: keep it solid
      car.far = false;
    }
    // Adding k spreads the far cars over the frames: with a step every 4 frames, car 0 moves on
    // frame 4 and car 1 on frame 3. A skipped car is still counted by its last speed.
    if (car.far && (frame + k) % farEvery != 0) {
      if (car.speed > kMovingSpeed) ++moving;
      continue;
    }
    const float dt = car.pending;
    car.pending = 0.f;
    bool heldByTaxi = false;
    const float r = room(car, k, heldByTaxi);
    // The highest speed from which the car can brake within r: 8 m at braking 4 allows 8 m/s.
    // Speeding up is gradual, but a lower target applies at once.
    const float target = r <= 0.f ? 0.f : std::min(speedLimit, std::sqrt(2.f * braking * r));
    car.speed = std::min(car.speed + acceleration * dt, target);
    // Capped at the room, so a long step cannot carry the car over the stop line or into the one
    // ahead.
    float move = std::min(car.speed * dt, std::max(0.f, r));
    const float travelled = move;
    // What is left at the end of a lane or curve carries into the next piece: a 3 m move with 1 m
    // of lane left puts 2 m into the turn.
    while (move > 0.f) {
      if (!car.turning) {
        const float rest = roads->laneLength(car.lane) - car.along;
        if (move < rest || car.next < 0) {
          car.along += std::min(move, rest);
          break;
        }
        move -= rest;
        car.along = roads->laneLength(car.lane);
        startTurn(car);
      } else {
        const float left = (1.f - car.t) * car.curveLength;
        if (move < left) {
          car.t += move / car.curveLength;
          break;
        }
        move -= left;
        car.turning = false;
        car.lane = car.next;
        car.along = 0.f;
        chooseNext(car);
      }
    }
    // A car standing (at a light, in a queue) keeps its transform: nothing to sync.
    if (travelled > 0.f) place(car);
    if (car.speed > kMovingSpeed) ++moving;
    // The horn: while the taxi stands in the way, once at first and again every hornSeconds.
    if (heldByTaxi && car.speed <= kMovingSpeed) {
      car.hornWait -= dt;
      if (car.hornWait <= 0.f) {
        ++horns;
        if (car.horn) car.horn->play();
        car.hornWait = hornSeconds;
      }
    } else {
      // A car not held by the taxi is set back to half a second, so a brief stop behind it passes
      // without a horn.
      car.hornWait = 0.5f;
    }
  }
}

glm::vec3 Traffic::carPosition(int k) const {
  return cars_.at(static_cast<std::size_t>(k)).position;
}
// -1 while the car is in a turn, when it is on no lane. An index outside the cars throws, as in
// the other readers here.
int Traffic::carLane(int k) const {
  const Car& c = cars_.at(static_cast<std::size_t>(k));
  return c.turning ? -1 : c.lane;
}
// During a turn this stays at the length of the lane just left.
float Traffic::carAlong(int k) const { return cars_.at(static_cast<std::size_t>(k)).along; }
float Traffic::carSpeed(int k) const { return cars_.at(static_cast<std::size_t>(k)).speed; }

}  // namespace game
