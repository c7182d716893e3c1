// TrafficLights: the lights at every crossing of a city, one script for the whole road network.
//
// It sits on the level's "Traffic" object, `roads` naming the city's road network
// (scenes/roads/levelN.json). Each crossing runs the same
// cycle, north-south green, amber, all red, east-west green, amber, all red, each crossing
// shifted by its own offset drawn from `seed`, so neighbouring crossings do not change together
// and every run changes them at the same moments. The clock is the game time the script has
// seen since it was switched on.
//
// The lamps are the look's: every object under the network's parent (the city's Scenery) whose
// name starts with "TrafficLight", with children "Red", "Amber" and "Green" that are shown and
// hidden. A lamp serves the crossing nearest to it (within lampReach metres) and the arm its +Z
// points along: it faces the traffic it stops. Missing lamps or lamp parts are simply not
// switched; the traffic reads the phases from here, lamps or not.
#pragma once

#include <vector>

#include "engine/core/Script.h"

namespace engine {
class RoadNetwork;
}

namespace game {

enum class LightState { green, amber, red };

class TrafficLights : public engine::Script {
  TAXI_COMPONENT(TrafficLights)

 public:
  engine::Ref<engine::RoadNetwork> roads;
  float greenSeconds = 9.f;
  float amberSeconds = 2.f;
  float allRedSeconds = 1.5f;
  int seed = 1;
  float lampReach = 16.f;

  void onEnable() override;
  void onFrame() override;

  // The light shown to traffic of light group `group` (0 north-south, 1 east-west) at a crossing.
  LightState state(int crossing, int group) const;
  // Seconds of the cycle, green to green of the same group.
  float cycleSeconds() const { return 2.f * (greenSeconds + amberSeconds + allRedSeconds); }
  double clock() const { return clock_; }
  // Sets the clock (a test lines a crossing's phase up this way).
  void setClock(double seconds);
  float offsetOf(int crossing) const;
  int lampCount() const { return static_cast<int>(lamps_.size()); }

 private:
  struct Lamp {
    engine::Ref<engine::SceneObject> red, amber, green;
    int crossing = -1, group = -1;
    LightState shown = LightState::green;
    bool known = false;
  };
  engine::RoadNetwork* network();
  void bindLamps();
  void showLamps();

  double clock_ = 0.;
  std::vector<float> offsets_;
  std::vector<Lamp> lamps_;
  bool bound_ = false;
};

}  // namespace game
