#include "app/autopilot/Pilot.h"

#include <algorithm>
#include <cmath>

#include "engine/vehicle/RoadNetwork.h"

namespace app::autopilot {

namespace {

constexpr float kPi = 3.14159265f;

float wrap(float radians) {
  while (radians > kPi) radians -= 2.f * kPi;
  while (radians < -kPi) radians += 2.f * kPi;
  return radians;
}

// Yaw as the game counts it: 0 along +Z, growing towards +X (the car's right).
float yawOf(const glm::vec3& d) { return std::atan2(d.x, d.z); }

// The speed from which `distance` metres of braking at `decel` stop a car going `end` at the
// end; no room (or less) leaves only `end`.
float reachable(float end, float distance, float decel) {
  return std::sqrt(end * end + 2.f * decel * std::max(distance, 0.f));
}

}  // namespace

Pilot::Pilot(const engine::RoadNetwork& roads, PilotTuning tuning) : roads_(roads), tune_(tuning) {
  // The crossings' boxes: as far out as their lanes begin.
  for (int l = 0; l < roads_.laneCount(); ++l) {
    const int c = roads_.laneFrom[l];
    if (c < 0 || c >= roads_.crossingCount()) continue;
    const glm::vec3 d = roads_.laneStarts[l] - roads_.crossingCentres[c];
    boxHalf_ = std::max(boxHalf_, std::abs(glm::dot(d, roads_.laneDirection(l))));
  }
}

bool Pilot::onCarriageway(const glm::vec3& p) const {
  for (const glm::vec3& c : roads_.crossingCentres)
    if (std::abs(p.x - c.x) <= boxHalf_ && std::abs(p.z - c.z) <= boxHalf_) return true;
  return roads_.nearestLane(p).offset < tune_.carriageway;
}

void Pilot::follow(RoadRoute route) {
  route_ = std::move(route);
  index_ = 0;
  at_ = 0.f;
  offLine_ = 0.f;
  stuckFor_ = reverseFor_ = 0.f;
  committed_.assign(route_.stops.size(), false);
  // The speed each bend allows: its curvature over a few metres either side.
  const auto& p = route_.points;
  curveLimit_.assign(p.size(), tune_.cruise);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const float s = route_.along[i];
    const float turn =
        std::abs(wrap(yawOf(route_.directionAt(s + 2.f)) - yawOf(route_.directionAt(s - 2.f))));
    if (turn < 1e-3f) continue;
    const float radius = 4.f / turn;
    curveLimit_[i] = std::min(tune_.cruise, std::sqrt(tune_.lateral * radius));
  }
}

void Pilot::locate(const glm::vec3& front) {
  const auto& p = route_.points;
  // Only a stretch around the last place is searched: the route may pass near itself.
  const std::size_t from = index_ > 5 ? index_ - 5 : 0;
  const std::size_t to = std::min(p.size(), index_ + 40);
  float best = 1e30f;
  for (std::size_t i = from; i < to; ++i) {
    const glm::vec3 d = p[i] - front;
    const float d2 = d.x * d.x + d.z * d.z;
    if (d2 < best) {
      best = d2;
      index_ = i;
    }
  }
  at_ = route_.along.empty() ? 0.f : route_.along[index_];
  offLine_ = std::sqrt(best);
}

bool Pilot::stopLineHolds(const RoadRoute::StopLine& stop, const Sight& sight, float distance,
                          const char*& why) const {
  const int lane = stop.lane;
  // Someone on the zebra before the crossing or on the one the route leaves it by, near where
  // the route goes over it: a driver waits for the people in or near the lane it takes, not for
  // those on the far side of the road walking on. The far zebra is reached later, from a stand,
  // so it is given more room.
  const struct {
    int zebra;
    glm::vec3 crossingAt;
    float room;
  } zebras[] = {{roads_.zebraAhead(lane), roads_.laneEnds[lane], tune_.zebraRoom},
                {roads_.zebraBehind(stop.nextLane), roads_.laneStarts[stop.nextLane],
                 tune_.zebraRoom + 1.5f}};
  for (const auto& z : zebras) {
    if (z.zebra < 0) continue;
    const glm::vec3 a = roads_.zebraStarts[z.zebra], b = roads_.zebraEnds[z.zebra];
    glm::vec3 across = b - a;
    across.y = 0.f;
    const float length = glm::length(across);
    if (length <= 0.f) continue;
    across /= length;
    const float route = glm::dot(z.crossingAt - a, across);
    for (const glm::vec3& person : sight.people)
      if (roads_.onZebra(z.zebra, person, 1.2f) &&
          std::abs(glm::dot(person - a, across) - route) < z.room) {
        why = "someone on a zebra";
        return true;
      }
  }
  const int group = roads_.laneLightGroup(lane);
  if (group < 0 || !sight.light) return false;
  const int shown = sight.light(roads_.laneTo[lane], group);
  if (shown == 0) return false;
  why = shown == 1 ? "an amber light" : "a red light";
  // Red: stop if the car can still do it at a full brake, else it is through already. Amber: stop
  // if that can be done at an ordinary brake, as the traffic does; a car closer goes on.
  const float v = std::max(sight.speed, 0.f);
  const float decel = shown == 1 ? tune_.braking : tune_.fullBraking;
  return v * v / (2.f * decel) < distance + 0.5f;
}

float Pilot::speedLimit(const Sight& sight) {
  holding_.clear();
  const auto& p = route_.points;
  const float front = at_ + (tune_.frontBumper - tune_.frontAxle);
  float limit = tune_.cruise;
  // The bends ahead, each slowed for in time.
  for (std::size_t i = index_; i < p.size() && route_.along[i] < at_ + tune_.lookAhead; ++i)
    limit = std::min(limit, reachable(curveLimit_[i], route_.along[i] - at_, tune_.braking));
  // The point: into its ring at the approach speed.
  limit = std::min(limit, reachable(tune_.approach, route_.targetAt - front, tune_.braking));
  auto holdAt = [&](float distance, const char* why, float end = 0.f) {
    // Within half a metre of where the car has to stand: stand.
    const float v = distance < 0.5f ? end : reachable(end, distance - 0.5f, tune_.braking);
    if (v < limit) {
      limit = v;
      holding_ = why;
    }
  };
  for (std::size_t k = 0; k < route_.stops.size(); ++k) {
    const float distance = route_.stops[k].at - front;
    if (distance < -1.f || committed_[k] || distance > tune_.lookAhead) continue;
    const char* why = "";
    if (stopLineHolds(route_.stops[k], sight, distance, why)) {
      if (distance < -0.2f) continue;
      holdAt(distance, why);
    } else if (distance < 0.5f) {
      committed_[k] = true;  // over the line: on through the crossing whatever the light does
    }
  }
  // Whatever stands in the way along the route ahead: the nearest route point to it within the
  // look-ahead, if it lies within the lane's half width of the line.
  auto inTheWay = [&](const glm::vec3& where, float& distance) {
    float best = 1e30f;
    std::size_t at = 0;
    for (std::size_t i = index_; i < p.size() && route_.along[i] < at_ + tune_.lookAhead; ++i) {
      const glm::vec3 d = p[i] - where;
      const float d2 = d.x * d.x + d.z * d.z;
      if (d2 < best) {
        best = d2;
        at = i;
      }
    }
    if (best > tune_.laneHalfWidth * tune_.laneHalfWidth) return false;
    distance = route_.along[at] - at_ - (tune_.frontBumper - tune_.frontAxle);
    return distance > -1.5f;
  };
  for (const Sight::Mover& car : sight.cars) {
    float distance = 0.f;
    if (!inTheWay(car.position, distance)) continue;
    // A car going the route's way is followed at its own speed; one across it is stopped for.
    const float along =
        car.speed * std::max(0.f, glm::dot(car.forward, route_.directionAt(at_ + distance)));
    holdAt(distance - 2.2f - tune_.carGap, "a car ahead", along);
  }
  // People on the pavement are left to walk on: someone at a corner the route turns close by
  // waits for a car that stands there, and would wait for ever for one that waits for them.
  for (const glm::vec3& person : sight.people) {
    float distance = 0.f;
    if (inTheWay(person, distance) && onCarriageway(person))
      holdAt(distance - tune_.personGap, "someone ahead");
  }
  return std::max(limit, 0.f);
}

Controls Pilot::pedals(float want, float speed) const {
  Controls c;
  const float error = want - speed;
  if (want < 0.2f && speed < 0.6f) {
    c.brake = 1.f;  // standing: hold it there
  } else if (error > 0.f) {
    c.throttle = std::clamp(0.25f + 0.35f * error, 0.f, 1.f);
  } else if (error < -0.1f) {
    // Firmly: the limit already allows for the braking the car needs, so a lag would overrun it.
    c.brake = std::clamp(0.2f - 0.8f * error, 0.f, 1.f);
  }
  return c;
}

Controls Pilot::drive(const Sight& sight) {
  Controls c;
  if (!route_.found || route_.points.size() < 2) {
    c.brake = 1.f;
    return c;
  }
  const glm::vec3 front = sight.position + sight.forward * tune_.frontAxle;
  locate(front);

  if (reverseFor_ > 0.f) {
    // Backing off what held the car, the wheel the other way.
    reverseFor_ -= sight.dt;
    c.throttle = -0.6f;
    c.steer = reverseSteer_;
    return c;
  }

  // Steering: the road's heading a little ahead, plus a pull onto its line that eases with speed.
  const float v = std::max(sight.speed, 0.f);
  const float ahead = at_ + 1.f + 0.15f * v;
  const glm::vec3 dir = route_.directionAt(ahead);
  const float headingError = wrap(yawOf(dir) - yawOf(sight.forward));
  const glm::vec3 right{sight.forward.z, 0.f, -sight.forward.x};
  const glm::vec3 onLine = route_.points[index_];
  const float cross = glm::dot(onLine - front, right);
  const float wheel = headingError + std::atan2(1.2f * cross, v + 1.5f);
  c.steer = std::clamp(wheel / (tune_.maxSteer * kPi / 180.f), -1.f, 1.f);

  // Past the route's end (the point did not stop the car): stand.
  const float want = at_ >= route_.length() - 1.f ? 0.f : speedLimit(sight);
  const Controls feet = pedals(want, sight.speed);
  c.throttle = feet.throttle;
  c.brake = feet.brake;

  // Asked to go and not going: a kerb or a post. After a moment, back off and try again.
  if (c.throttle > 0.3f && std::abs(sight.speed) < 0.3f)
    stuckFor_ += sight.dt;
  else
    stuckFor_ = 0.f;
  if (stuckFor_ > 1.5f) {
    stuckFor_ = 0.f;
    reverseFor_ = 1.2f;
    reverseSteer_ = -c.steer;
  }
  return c;
}

}  // namespace app::autopilot
