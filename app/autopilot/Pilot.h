// Pilot: drives a car along a RoadRoute the way a careful player does, by the gas, the brake and
// the steering alone.
//
// Each step it is shown what a driver sees (Sight: the car, the traffic, the people, the lights)
// and answers the pedals and the wheel (Controls). It steers the front wheels onto the route's
// line (the heading of the road plus a pull towards its centre, less of one the faster it goes),
// holds a cruising speed on the straights and slows in time for the turns, for the point at the
// end, for a red or amber light it can still stop for at the stop line, for someone on a zebra
// of the crossing ahead, and for whatever car or person stands in the lane ahead, keeping its
// distance. A car that will not move when asked to (against a kerb) backs off and tries again.
//
// It knows the road network and nothing of the game: the session (Session.h) gathers the Sight
// and hands the Controls to the car.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/autopilot/RoadRoute.h"

namespace engine {
class RoadNetwork;
}

namespace app::autopilot {

struct Controls {
  float throttle = 0.f, steer = 0.f, brake = 0.f;  // as CarController takes them
};

struct Sight {
  struct Mover {
    glm::vec3 position{0.f};
    glm::vec3 forward{0.f, 0.f, 1.f};
    float speed = 0.f;  // m/s
  };
  glm::vec3 position{0.f};           // the car's
  glm::vec3 forward{0.f, 0.f, 1.f};  // the car's heading, level
  float speed = 0.f;                 // m/s along its heading (negative backwards)
  float dt = 1.f / 60.f;             // seconds since the last look
  std::vector<Mover> cars;           // the traffic
  std::vector<glm::vec3> people;
  // The light a lane's traffic sees at its crossing: 0 green, 1 amber, 2 red.
  std::function<int(int crossing, int group)> light;
};

struct PilotTuning {
  float cruise = 16.7f;       // m/s on a straight (about 49 km/h)
  float approach = 4.5f;      // m/s into the point
  float lateral = 4.0f;        // m/s² of sideways pull taken in a turn
  float braking = 4.5f;       // m/s² planned
  float fullBraking = 8.f;    // m/s² the car manages at a full brake
  float maxSteer = 35.f;      // degrees of full lock
  float frontAxle = 1.3f;     // metres ahead of the car's centre
  float frontBumper = 2.4f;   // metres ahead of the car's centre
  float carGap = 3.f;         // metres kept to the car in front, bumper to bumper
  float personGap = 3.5f;     // metres kept to a person ahead
  float laneHalfWidth = 2.f;  // a car or person this close to the route's line is in the way
  float lookAhead = 45.f;     // metres ahead that are looked at
  float carriageway = 3.3f;   // a person this close to a lane's centre line is on the road
  float zebraRoom = 5.f;      // m along a zebra from where the route goes over it kept clear
};

class Pilot {
 public:
  Pilot(const engine::RoadNetwork& roads, PilotTuning tuning = {});

  void follow(RoadRoute route);
  const RoadRoute& route() const { return route_; }
  // Metres along the route to the car's nearest point, and how far off the line it is.
  float progress() const { return at_; }
  float offLine() const { return offLine_; }
  // What held the car back in the last step ("" when nothing did): for a debug line.
  const std::string& holding() const { return holding_; }

  Controls drive(const Sight& sight);

 private:
  void locate(const glm::vec3& front);
  float speedLimit(const Sight& sight);
  // Whether the stop line holds the car, and why (a light's colour, someone on a zebra).
  bool stopLineHolds(const RoadRoute::StopLine& stop, const Sight& sight, float distance,
                     const char*& why) const;
  Controls pedals(float want, float speed) const;
  // On the road (in a lane or a crossing's box), not on the pavement.
  bool onCarriageway(const glm::vec3& p) const;

  const engine::RoadNetwork& roads_;
  PilotTuning tune_;
  RoadRoute route_;
  float boxHalf_ = 0.f;            // the crossings' boxes reach this far from their centres
  std::vector<float> curveLimit_;  // per route point: the speed its bend allows
  std::size_t index_ = 0;          // the route point nearest the front axle
  float at_ = 0.f, offLine_ = 0.f;
  std::string holding_;
  // Backing off a kerb: seconds asked to move without moving, and of reversing left.
  float stuckFor_ = 0.f, reverseFor_ = 0.f;
  float reverseSteer_ = 0.f;
  // Stop lines already driven through on amber: the car does not change its mind in the box.
  std::vector<bool> committed_;
};

}  // namespace app::autopilot
