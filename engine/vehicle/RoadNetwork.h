// RoadNetwork: a city's roads as the traffic, the crowds and the autopilot read them.
//
// The generated scenes/roads/levelN.json holds one object with this component, its fields
// parallel arrays (scenes/README.md, "The road network"). Positions are world metres; the object
// stays at the world's origin. The lookups the scripts want (a lane's next lanes, the zebra
// ahead of it, the nearest lane to a point) are indexed the first time they are asked for.
#pragma once

#include <glm/glm.hpp>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Object.h"
#include "engine/core/TypeMacros.h"

namespace engine {

enum class Turn { straight, left, right };

class RoadNetwork : public Component {
  TAXI_COMPONENT(RoadNetwork)

 public:
  // Arms of a crossing, in the order of armLightGroups' four entries each (and their bits in
  // crossingArms: 1 << arm).
  static constexpr int kNorth = 0, kEast = 1, kSouth = 2, kWest = 3;

  // ---- crossings ----
  Array<glm::vec3> crossingCentres;
  Array<int> crossingArms;    // a bit for each arm that has a road
  Array<int> armLightGroups;  // four per crossing: the light group letting traffic in, -1: none

  // ---- directed lanes, from one crossing box's edge to the next one's ----
  Array<glm::vec3> laneStarts, laneEnds;  // the centre line
  Array<int> laneFrom, laneTo;            // the crossings it leaves and reaches
  Array<int> laneFromArm, laneToArm;      // by which arm of each

  // ---- turns: lane turnFrom[k] may be followed by turnTo[k] ----
  Array<int> turnFrom, turnTo;
  Array<std::string> turnKinds;  // "straight", "left" or "right"

  // ---- zebra crossings: across an arm of a crossing, centre line kerb to kerb ----
  Array<glm::vec3> zebraStarts, zebraEnds;
  Array<float> zebraWidths;  // along the road
  Array<int> zebraCrossing, zebraArm;

  // ---- pavement walking loops, one round each block ----
  Array<glm::vec3> pavementPoints;  // the corners of every loop, one loop after the other
  Array<int> pavementLoopStarts;    // where each loop's corners begin in pavementPoints
  float pavementInset = 1.5f;       // the loops' distance in from the kerb

  // ---- stops: the middle of a block side, in the lane along it ----
  Array<glm::vec3> stopPositions;
  Array<float> stopYaws;
  Array<int> stopLanes;

  struct Next {
    int lane;
    Turn turn;
  };
  struct OnLane {
    int lane = -1;    // -1: no lane
    float along = 0;  // metres from the lane's start, clamped to the lane
    float offset = std::numeric_limits<float>::infinity();  // level distance to the centre line
  };

  int crossingCount() const { return crossingCentres.size(); }
  int laneCount() const { return laneStarts.size(); }
  int zebraCount() const { return zebraStarts.size(); }
  int pavementLoopCount() const { return pavementLoopStarts.size(); }
  int stopCount() const { return stopPositions.size(); }

  bool hasArm(int crossing, int arm) const;
  // The light group that lets traffic in from that arm; -1 when it has none.
  int lightGroup(int crossing, int arm) const;
  // The light group a car at the end of the lane waits for.
  int laneLightGroup(int lane) const;

  float laneLength(int lane) const;
  glm::vec3 laneDirection(int lane) const;  // unit, level
  glm::vec3 pointOnLane(int lane, float along) const;
  // The lane whose centre line passes closest to `point` (level distance); with maxAngle, only
  // lanes heading within that many degrees of `heading`.
  OnLane nearestLane(const glm::vec3& point) const;
  OnLane nearestLane(const glm::vec3& point, const glm::vec3& heading, float maxAngle) const;

  // The lanes that may follow `lane` at the crossing it reaches, in the file's order.
  std::span<const Next> nextLanes(int lane) const;
  // The zebra across the arm by which `lane` reaches its crossing (the one before its stop
  // line), and the one across the arm it leaves its start crossing by; -1 when there is none.
  int zebraAhead(int lane) const;
  int zebraBehind(int lane) const;
  int zebraAt(int crossing, int arm) const;
  // Whether a level point lies on that zebra, grown by `margin` metres each way.
  bool onZebra(int zebra, const glm::vec3& point, float margin = 0.f) const;

  std::span<const glm::vec3> pavementLoop(int loop) const;

  // Drops the lookups, so that they are made again from the fields (after building in code).
  void invalidate() { built_ = false; }

 private:
  void build() const;
  std::size_t laneIndex(int lane) const;  // checked against the built lanes
  mutable bool built_ = false;
  mutable std::vector<std::vector<Next>> next_;
  mutable std::vector<int> zebraIndex_;  // four per crossing
  mutable std::vector<float> length_;    // per lane
  mutable std::vector<glm::vec3> direction_;
};

}  // namespace engine
