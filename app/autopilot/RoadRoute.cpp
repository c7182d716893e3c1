#include "app/autopilot/RoadRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/vehicle/RoadNetwork.h"

namespace app::autopilot {

namespace {

constexpr float kStep = 1.f;         // metres between the route's points along a lane
constexpr float kTurnPenalty = 8.f;  // metres a turn costs beyond its length: it is slower
constexpr float kPastTarget = 8.f;   // metres the route runs on beyond the point
// The stop line: this far before a lane's end, clear of its zebra.
constexpr float kStopBack = 4.5f;
// A point off its lane's line is eased onto over this many metres before it.
constexpr float kEaseIn = 10.f;

glm::vec3 level(glm::vec3 v) {
  v.y = 0.f;
  return v;
}

float flatDot(const glm::vec3& a, const glm::vec3& b) { return a.x * b.x + a.z * b.z; }

// The way through a crossing from the end of one lane to the start of the next: a line straight
// on, otherwise a quarter circle round the corner where the two lanes' lines meet.
void addTurn(std::vector<glm::vec3>& out, const engine::RoadNetwork& roads, int from, int to) {
  const glm::vec3 p0 = level(roads.laneEnds[from]), p2 = level(roads.laneStarts[to]);
  const glm::vec3 d0 = roads.laneDirection(from), d2 = roads.laneDirection(to);
  if (flatDot(d0, d2) > 0.9f) {
    const float length = glm::distance(p0, p2);
    for (float s = kStep; s < length; s += kStep) out.push_back(p0 + (p2 - p0) * (s / length));
    return;
  }
  // The two legs to the corner are as long as each other on the city's square crossings; a
  // circle through both lane ends, tangent to both lanes, has the legs' mean as its radius.
  const float leg0 = flatDot(p2 - p0, d0), leg2 = flatDot(p2 - p0, d2);
  const float radius = std::max(1.f, 0.5f * (std::abs(leg0) + std::abs(leg2)));
  const glm::vec3 centre = p0 + d2 * leg2;  // the circle's centre: along d2 from p0, at the radius
  const glm::vec3 a = p0 - centre, b = p2 - centre;
  const float start = std::atan2(a.z, a.x);
  float sweep = std::atan2(b.z, b.x) - start;
  while (sweep > static_cast<float>(M_PI)) sweep -= 2.f * static_cast<float>(M_PI);
  while (sweep < -static_cast<float>(M_PI)) sweep += 2.f * static_cast<float>(M_PI);
  const int n = std::max(2, static_cast<int>(std::ceil(std::abs(sweep) * radius / kStep)));
  for (int i = 1; i < n; ++i) {
    const float t = start + sweep * static_cast<float>(i) / static_cast<float>(n);
    out.push_back(centre + glm::vec3(std::cos(t), 0.f, std::sin(t)) * radius);
  }
}

float turnCost(const engine::RoadNetwork& roads, int from, int to) {
  const float gap = glm::distance(level(roads.laneEnds[from]), level(roads.laneStarts[to]));
  const bool straight = flatDot(roads.laneDirection(from), roads.laneDirection(to)) > 0.9f;
  return straight ? gap : gap * 1.2f + kTurnPenalty;
}

// The lanes from `start` to `target`, the shortest way by the network's turns; empty when there
// is none. `startAlong` and `targetAlong` are where the car and the point stand on their lanes.
std::vector<int> lanesTo(const engine::RoadNetwork& roads, int start, float startAlong, int target,
                         float targetAlong) {
  if (start == target && targetAlong >= startAlong) return {start};
  const int n = roads.laneCount();
  constexpr float kFar = std::numeric_limits<float>::infinity();
  // cost[l]: metres to the end of lane l; before[l]: the lane the best way came from.
  std::vector<float> cost(static_cast<std::size_t>(n), kFar);
  std::vector<int> before(static_cast<std::size_t>(n), -1);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[static_cast<std::size_t>(start)] = roads.laneLength(start) - startAlong;
  open.push({cost[static_cast<std::size_t>(start)], start});
  float best = kFar;
  int bestBefore = -1;  // the lane before the target's on the best way
  while (!open.empty()) {
    const auto [c, lane] = open.top();
    open.pop();
    if (c > cost[static_cast<std::size_t>(lane)] || c >= best) continue;
    for (const auto& next : roads.nextLanes(lane)) {
      if (next.lane < 0 || next.lane >= n) continue;
      const float in = c + turnCost(roads, lane, next.lane);
      if (next.lane == target && in + targetAlong < best) {
        best = in + targetAlong;
        bestBefore = lane;
      }
      const float out = in + roads.laneLength(next.lane);
      if (out < cost[static_cast<std::size_t>(next.lane)]) {
        cost[static_cast<std::size_t>(next.lane)] = out;
        before[static_cast<std::size_t>(next.lane)] = lane;
        open.push({out, next.lane});
      }
    }
  }
  if (bestBefore < 0) return {};
  std::vector<int> lanes{target};
  // Walk back from the lane before the target's; the start lane's own entry in `before` may point
  // elsewhere when the way round the block comes back through it.
  for (int l = bestBefore; l >= 0; l = l == start ? -1 : before[static_cast<std::size_t>(l)]) {
    lanes.push_back(l);
    if (lanes.size() > static_cast<std::size_t>(n) + 1) return {};
  }
  if (lanes.back() != start) return {};
  std::reverse(lanes.begin(), lanes.end());
  return lanes;
}

}  // namespace

glm::vec3 RoadRoute::pointAt(float metres) const {
  if (points.empty()) return glm::vec3(0.f);
  const auto it = std::lower_bound(along.begin(), along.end(), metres);
  if (it == along.begin()) return points.front();
  if (it == along.end()) return points.back();
  const std::size_t i = static_cast<std::size_t>(it - along.begin());
  const float span = along[i] - along[i - 1];
  const float t = span > 0.f ? (metres - along[i - 1]) / span : 0.f;
  return points[i - 1] + (points[i] - points[i - 1]) * t;
}

glm::vec3 RoadRoute::directionAt(float metres) const {
  if (points.size() < 2) return {0.f, 0.f, 1.f};
  const glm::vec3 a = pointAt(metres - 0.5f), b = pointAt(metres + 0.5f);
  const glm::vec3 d = level(b - a);
  const float l = glm::length(d);
  return l > 1e-4f ? d / l : glm::vec3(0.f, 0.f, 1.f);
}

RoadRoute planRoute(const engine::RoadNetwork& roads, const glm::vec3& from,
                    const glm::vec3& heading, const glm::vec3& target) {
  RoadRoute route;
  auto start = roads.nearestLane(from, heading, 60.f);
  if (start.lane < 0) start = roads.nearestLane(from);
  const auto goal = roads.nearestLane(target);
  if (start.lane < 0 || goal.lane < 0) return route;
  const std::vector<int> lanes = lanesTo(roads, start.lane, start.along, goal.lane, goal.along);
  if (lanes.empty()) return route;

  std::vector<glm::vec3>& pts = route.points;
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const int lane = lanes[k];
    const bool first = k == 0, last = k + 1 == lanes.size();
    const float length = roads.laneLength(lane);
    const float begin = first ? start.along : 0.f;
    const float want = goal.along + kPastTarget;
    const float end = last ? std::min(want, length) : length;
    for (float s = begin; s < end; s += kStep) pts.push_back(level(roads.pointOnLane(lane, s)));
    const glm::vec3 endPoint = level(roads.pointOnLane(lane, end));
    pts.push_back(endPoint);
    if (last) {
      // Past the lane's end the route runs on straight: the point has stopped the car by then.
      const glm::vec3 dir = roads.laneDirection(lane);
      for (float s = end + kStep; s <= want; s += kStep) pts.push_back(endPoint + dir * (s - end));
      break;
    }
    addTurn(pts, roads, lane, lanes[k + 1]);
  }
  route.along.resize(pts.size());
  for (std::size_t i = 1; i < pts.size(); ++i)
    route.along[i] = route.along[i - 1] + glm::distance(pts[i - 1], pts[i]);

  // The stop lines, and the point's place, found by walking the same lanes again.
  float at = 0.f;
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const int lane = lanes[k];
    const float begin = k == 0 ? start.along : 0.f;
    if (k + 1 == lanes.size()) {
      route.targetAt = at + goal.along - begin;
      break;
    }
    const float length = roads.laneLength(lane);
    route.stops.push_back({at + length - begin - kStopBack, lane, lanes[k + 1]});
    at += length - begin;
    // The crossing's way, as addTurn laid it out: the distance between the points it left.
    std::vector<glm::vec3> turn{level(roads.laneEnds[lane])};
    addTurn(turn, roads, lane, lanes[k + 1]);
    turn.push_back(level(roads.laneStarts[lanes[k + 1]]));
    for (std::size_t i = 1; i < turn.size(); ++i) at += glm::distance(turn[i - 1], turn[i]);
  }
  // A point that stands off its lane's centre line (towards the kerb, say) is driven into: the
  // last stretch before it eases sideways onto it and stays there past it.
  const glm::vec3 onLane = route.pointAt(route.targetAt);
  const glm::vec3 aside = level(target) - onLane;
  if (glm::length(aside) > 0.2f) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const float t = std::clamp((route.along[i] - (route.targetAt - kEaseIn)) / kEaseIn, 0.f, 1.f);
      pts[i] += aside * (t * t * (3.f - 2.f * t));
    }
    for (std::size_t i = 1; i < pts.size(); ++i)
      route.along[i] = route.along[i - 1] + glm::distance(pts[i - 1], pts[i]);
    // The stop lines lie before the eased stretch, where the lengths along are as they were.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (glm::distance(pts[i], level(target)) < glm::distance(pts[nearest], level(target)))
        nearest = i;
    route.targetAt = route.along[nearest];
  }
  route.found = true;
  return route;
}

}  // namespace app::autopilot
