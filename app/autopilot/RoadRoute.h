// RoadRoute: the way from where the car is to a point of the level, along the city's road
// network, as a driver who keeps to the lanes takes it.
//
// The route is a polyline a metre a step: along the car's lane to its crossing, through the
// crossing on the network's turns (lanes only follow one another where the network allows), and
// along the lanes to the point, a few metres past it so that the car drives into it rather than
// up to it. The shortest such way wins, a turn costing a little more than its length (a turn is
// slower than going straight). Beside the line it keeps where the route meets each stop line, so
// the pilot knows which light and which zebras hold it there.
//
// Planned by Pilot (Pilot.h) each time the level's chain moves on; reads only the network.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {
class RoadNetwork;
}

namespace app::autopilot {

struct RoadRoute {
  // A stop line on the way: the end of `lane`, where its crossing's light and zebras hold a car.
  struct StopLine {
    float at = 0.f;  // metres along the route
    int lane = -1;
    int nextLane = -1;  // the lane the route takes after the crossing
  };

  std::vector<glm::vec3> points;  // level, a metre or so apart, from the car's lane to the point
  std::vector<float> along;       // metres from the first point to each
  std::vector<StopLine> stops;    // in route order
  float targetAt = 0.f;           // metres along the route to the point itself
  bool found = false;             // false: no way along the network (points holds none)

  float length() const { return along.empty() ? 0.f : along.back(); }
  // The route's direction at `metres` (level, unit).
  glm::vec3 directionAt(float metres) const;
  glm::vec3 pointAt(float metres) const;
};

// Plans from `from`, heading `heading`, to `target`. The car's lane is the nearest one heading
// within 60 degrees of it; the target's, the nearest to the point.
RoadRoute planRoute(const engine::RoadNetwork& roads, const glm::vec3& from,
                    const glm::vec3& heading, const glm::vec3& target);

}  // namespace app::autopilot
