/*
 * Answers questions about lanes, turns, zebras and pavements from the component's parallel arrays.
 * Queries that need derived data call build() first, which fills the mutable lookups once and
 * returns at once after that until invalidate() is called; others read the arrays directly.
 * Distances and directions are worked out on the level x-z plane, so height plays no part in them.
 */
#include "engine/vehicle/RoadNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Errors.h"

namespace engine {

TAXI_DESCRIBE(RoadNetwork) {
  d.field("crossingCentres", &RoadNetwork::crossingCentres);
  d.field("crossingArms", &RoadNetwork::crossingArms);
  d.field("armLightGroups", &RoadNetwork::armLightGroups);
  d.field("laneStarts", &RoadNetwork::laneStarts);
  d.field("laneEnds", &RoadNetwork::laneEnds);
  d.field("laneFrom", &RoadNetwork::laneFrom);
  d.field("laneTo", &RoadNetwork::laneTo);
  d.field("laneFromArm", &RoadNetwork::laneFromArm);
  d.field("laneToArm", &RoadNetwork::laneToArm);
  d.field("turnFrom", &RoadNetwork::turnFrom);
  d.field("turnTo", &RoadNetwork::turnTo);
  d.field("turnKinds", &RoadNetwork::turnKinds);
  d.field("zebraStarts", &RoadNetwork::zebraStarts);
  d.field("zebraEnds", &RoadNetwork::zebraEnds);
  d.field("zebraWidths", &RoadNetwork::zebraWidths);
  d.field("zebraCrossing", &RoadNetwork::zebraCrossing);
  d.field("zebraArm", &RoadNetwork::zebraArm);
  d.field("pavementPoints", &RoadNetwork::pavementPoints);
  d.field("pavementLoopStarts", &RoadNetwork::pavementLoopStarts);
  d.field("pavementInset", &RoadNetwork::pavementInset);
  d.field("stopPositions", &RoadNetwork::stopPositions);
  d.field("stopYaws", &RoadNetwork::stopYaws);
  d.field("stopLanes", &RoadNetwork::stopLanes);
}

namespace {

glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

}  // namespace

// Checks against the built lengths, so build() must have run; before that the list is empty and
// every lane would throw.
std::size_t RoadNetwork::laneIndex(int lane) const {
  if (lane < 0 || lane >= static_cast<int>(length_.size()))
    throw IndexOutOfRange("lane " + std::to_string(lane) + " outside the network's " +
                          std::to_string(length_.size()));
  return static_cast<std::size_t>(lane);
}

namespace {

// The match is exact. Any other word throws out of build(), and so out of whichever query
// triggered it.
Turn turnOf(const std::string& kind) {
  if (kind == "straight") return Turn::straight;
  if (kind == "left") return Turn::left;
  if (kind == "right") return Turn::right;
  throw ScriptError("a road turn is \"straight\", \"left\" or \"right\", not \"" + kind + "\"");
}

}  // namespace

void RoadNetwork::build() const {
  if (built_) return;
  next_.assign(static_cast<std::size_t>(laneCount()), {});
  for (int k = 0; k < turnFrom.size(); ++k) {
    const int from = turnFrom[k];
    // A turn from a lane that does not exist is dropped before its kind is even looked at.
    if (from < 0 || from >= laneCount()) continue;
    next_[static_cast<std::size_t>(from)].push_back({turnTo[k], turnOf(turnKinds[k])});
  }
  zebraIndex_.assign(static_cast<std::size_t>(crossingCount()) * 4, -1);
  for (int z = 0; z < zebraCount(); ++z) {
    const int c = zebraCrossing[z], a = zebraArm[z];
    // Slots run four to a crossing, so the east arm (1) of crossing 2 is slot 9. If two zebras
    // name the same arm, the later one takes the slot.
    if (c >= 0 && c < crossingCount() && a >= 0 && a < 4)
      zebraIndex_[static_cast<std::size_t>(c * 4 + a)] = z;
  }
  length_.clear();
  direction_.clear();
  for (int l = 0; l < laneCount(); ++l) {
    const glm::vec2 d = flat(laneEnds[l]) - flat(laneStarts[l]);
    const float length = glm::length(d);
    length_.push_back(length);
    // A lane of no length gets an arbitrary unit direction instead of a division by zero, so
    // callers can count on a unit vector.
    direction_.push_back(length > 0.f ? glm::vec3(d.x / length, 0.f, d.y / length)
                                      : glm::vec3(0.f, 0.f, 1.f));
  }
  // Set last, so that if a turn kind throws, the next query builds again from the start; the
  // assigns and clears above drop whatever was half filled.
  built_ = true;
}

bool RoadNetwork::hasArm(int crossing, int arm) const {
  // A mask of 5 (binary 101) means north and south only.
  return (crossingArms[crossing] & (1 << arm)) != 0;
}

int RoadNetwork::lightGroup(int crossing, int arm) const {
  return armLightGroups[crossing * 4 + arm];
}

int RoadNetwork::laneLightGroup(int lane) const {
  return lightGroup(laneTo[lane], laneToArm[lane]);
}

float RoadNetwork::laneLength(int lane) const {
  build();
  return length_[laneIndex(lane)];
}

glm::vec3 RoadNetwork::laneDirection(int lane) const {
  build();
  return direction_[laneIndex(lane)];
}

// `along` is not clamped, so values below 0 or past the length carry on along the same line. The
// height stays that of the lane's start, as the direction is level.
glm::vec3 RoadNetwork::pointOnLane(int lane, float along) const {
  return laneStarts[lane] + laneDirection(lane) * along;
}

RoadNetwork::OnLane RoadNetwork::nearestLane(const glm::vec3& point) const {
  return nearestLane(point, glm::vec3(0.f), 180.f);
}

RoadNetwork::OnLane RoadNetwork::nearestLane(const glm::vec3& point, const glm::vec3& heading,
                                             float maxAngle) const {
  OnLane best;
  const glm::vec2 h = flat(heading);
  // A heading with no level part cannot be normalized, so it is treated as no heading at all and
  // every lane qualifies.
  const bool anyHeading = maxAngle >= 180.f || glm::length(h) <= 0.f;
  const float minCos = std::cos(glm::radians(maxAngle));
  const glm::vec2 p = flat(point);
  for (int l = 0; l < laneCount(); ++l) {
    const glm::vec3 dir = laneDirection(l);
    // The cosine falls as the angle grows, so a smaller dot product means a lane turned too far
    // away; at 60 degrees the limit is 0.5.
    if (!anyHeading && glm::dot(glm::vec2(dir.x, dir.z), glm::normalize(h)) < minCos) continue;
    const glm::vec2 a = flat(laneStarts[l]);
    // Clamping makes a point past an end measure to that end: on a 50 m lane, a point 60 m along
    // and 3 m aside gives along 50 and offset about 10.4.
    const float along = std::clamp(glm::dot(p - a, glm::vec2(dir.x, dir.z)), 0.f, laneLength(l));
    const float offset = glm::length(p - (a + glm::vec2(dir.x, dir.z) * along));
    // The offset starts at infinity and the test is strict, so among equally near lanes the first
    // wins; if none qualifies, the lane stays -1.
    if (offset < best.offset) best = {l, along, offset};
  }
  return best;
}

// A lane out of range gives an empty span here, where laneLength() throws. The span looks into
// next_, so do not keep it across an invalidate(): the next build replaces what it points to.
std::span<const RoadNetwork::Next> RoadNetwork::nextLanes(int lane) const {
  build();
  if (lane < 0 || lane >= laneCount()) return {};
  return next_[static_cast<std::size_t>(lane)];
}

int RoadNetwork::zebraAt(int crossing, int arm) const {
  build();
  if (crossing < 0 || crossing >= crossingCount() || arm < 0 || arm >= 4) return -1;
  return zebraIndex_[static_cast<std::size_t>(crossing * 4 + arm)];
}

int RoadNetwork::zebraAhead(int lane) const { return zebraAt(laneTo[lane], laneToArm[lane]); }

int RoadNetwork::zebraBehind(int lane) const { return zebraAt(laneFrom[lane], laneFromArm[lane]); }

bool RoadNetwork::onZebra(int zebra, const glm::vec3& point, float margin) const {
  const glm::vec2 a = flat(zebraStarts[zebra]), b = flat(zebraEnds[zebra]);
  const glm::vec2 across = b - a;
  const float length = glm::length(across);
  if (length <= 0.f) return false;
  const glm::vec2 u = across / length;
  const glm::vec2 d = flat(point) - a;
  const float s = glm::dot(d, u);
  // The cross product with the unit vector is the distance from the centre line, on either side.
  // The width is split in half about that line: 4 m wide with a margin of 0.5 reaches 2.5 m each
  // way.
  const float t = std::abs(d.x * u.y - d.y * u.x);
  return s >= -margin && s <= length + margin && t <= zebraWidths[zebra] / 2 + margin;
}

// A loop ends where the next begins, and the last at the end of the points. With starts 0, 4, 8
// and 12 points, loop 1 is points 4 to 7 and loop 2 is 8 to 11.
std::span<const glm::vec3> RoadNetwork::pavementLoop(int loop) const {
  const int begin = pavementLoopStarts[loop];
  const int end =
      loop + 1 < pavementLoopCount() ? pavementLoopStarts[loop + 1] : pavementPoints.size();
  if (begin < 0 || end > pavementPoints.size() || begin > end)
    throw IndexOutOfRange("pavement loop " + std::to_string(loop) + " runs outside its points");
  return std::span<const glm::vec3>(pavementPoints.items())
      .subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace engine
