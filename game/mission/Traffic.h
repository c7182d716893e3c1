// Traffic: the level's traffic cars, driven along the city's road network.
//
// It sits on the level's "Traffic" object next to the city's TrafficLights. When switched on it
// takes the first `count` cars of the pool (`cars`: an object whose children are traffic cars,
// all stored switched off) and puts them in lanes, seeded, away from the lanes the level's route
// uses (`keepClearOf`: the stages, whose arrows and points lie in those lanes). Each frame every
// car moves kinematically along its lane at up to speedLimit, and through a crossing on a curve
// into the next lane, chosen (seeded) among the turns the network allows, preferring lanes off
// the route. A car slows for and stops short of
//   - a red light, or an amber one it can still stop for, at the stop line before the zebra;
//   - a person tagged civilianTag on the zebra ahead or on the one past the crossing;
//   - the taxi crossing or about to cross the crossing ahead;
//   - the car, taxi or person in front of it, keeping `gap` metres;
// and sounds its horn (an AudioSource on a child "Horn", when it has one) while the taxi is what
// holds it. Switched off, it switches its cars off again. Everything follows from the seed and
// the game time, so a headless run repeats exactly.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Script.h"
#include "game/mission/PointGrid.h"

namespace engine {
class AudioSource;
class RoadNetwork;
}  // namespace engine

namespace game {

class TrafficLights;

class Traffic : public engine::Script {
  TAXI_COMPONENT(Traffic)

 public:
  engine::Ref<engine::RoadNetwork> roads;
  engine::Ref<engine::SceneObject> cars;  // the pool
  engine::Array<engine::Ref<engine::SceneObject>> keepClearOf;
  engine::Ref<engine::SceneObject> taxi;  // empty: the level's active car (GameManager.player)
  int count = 0;                          // the level's traffic: cars switched on
  int seed = 1;
  // Above 0: the cars start in the lanes that pass within this many metres of the route's markers
  // (the start, the points, the arrows of keepClearOf) before any farther one, so that a big
  // district's traffic is where the player drives and looks, not spread over streets never seen.
  float nearRoute = 0.f;
  float speedLimit = 8.f;     // m/s
  float acceleration = 2.5f;  // m/s²
  float braking = 6.f;        // m/s², planned; a sudden obstacle stops a car at once
  float gap = 2.5f;           // kept to what is in front, bumper to bumper
  float carLength = 4.2f;
  float carWidth = 1.8f;
  float lookAhead = 25.f;    // how far ahead a car looks for what is in front
  float stopBack = 4.5f;     // the stop line: this far before a lane's end, clear of its zebra
  float yieldRadius = 16.f;  // the taxi this near a crossing, heading into it, holds traffic
  float hornSeconds = 2.5f;  // between horns while the taxi stands in the way
  // A car's body (its RigidBody and Collider) is in the physics only while the taxi is within
  // bodyRadius metres of it (it leaves at 1.25 times that): a body moved every step costs the
  // physics its bounds and pairs, and nothing else there can meet a traffic car.
  float bodyRadius = 30.f;
  // A car farther than farFromTaxi metres from the taxi looks and moves every farStepFrames
  // frames (the cars in turn), by the time gone since: nothing the taxi meets or the player sees
  // up close, and a third of the traffic's cost of a frame.
  float farFromTaxi = 60.f;
  int farStepFrames = 2;
  std::string civilianTag = "Civilian";

  int moving = 0;  // cars moving in the last frame
  int horns = 0;   // horns sounded since switched on

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

  int activeCars() const { return static_cast<int>(cars_.size()); }
  // A car's place, for tests: its position, lane (-1 while turning) and speed; whether its body
  // is in the physics.
  bool carBodyOn(int k) const { return cars_.at(static_cast<std::size_t>(k)).bodyOn; }
  bool carFar(int k) const { return cars_.at(static_cast<std::size_t>(k)).far; }
  glm::vec3 carPosition(int k) const;
  int carLane(int k) const;
  float carAlong(int k) const;  // metres along its lane
  float carSpeed(int k) const;

 private:
  struct Car {
    engine::Ref<engine::SceneObject> object;
    engine::AudioSource* horn = nullptr;
    engine::Component* body = nullptr;  // its RigidBody and Collider, switched together
    engine::Component* collider = nullptr;
    bool bodyOn = true;
    int lane = 0;
    float along = 0.f;
    int next = -1;  // the lane it turns into at the end of this one
    bool turning = false;
    float t = 0.f;  // along the curve through the crossing, 0..1
    float curveLength = 1.f;
    glm::vec3 p0{0.f}, p1{0.f}, p2{0.f};
    float speed = 0.f;
    float hornWait = 0.f;
    float pending = 0.f;  // game time not yet driven (a far car moves every few frames)
    bool far = false;
    std::mt19937 rnd;
    glm::vec3 position{0.f}, forward{0.f, 0.f, 1.f};
    glm::vec3 shownForward{0.f};  // the heading its transform was last turned to
  };
  struct Obstacle {
    glm::vec3 position;
    glm::vec3 forward;
    float halfLength, halfWidth;
    int kind;  // 0 car, 1 taxi, 2 person
  };

  void place(Car& car);
  void switchBody(Car& car, bool on);
  void chooseNext(Car& car);
  void startTurn(Car& car);
  // Metres the car may still go before it has to stand; whether the taxi is what holds it.
  float room(const Car& car, std::size_t self, bool& heldByTaxi) const;
  float roomAtCrossing(const Car& car) const;
  bool civilianOn(int zebra) const;
  void gatherObstacles();
  engine::SceneObject* theTaxi() const;

  std::vector<Car> cars_;
  std::vector<char> clear_;  // per lane: off the route
  std::vector<engine::Ref<engine::SceneObject>> civilians_;
  std::vector<Obstacle> obstacles_;  // this frame's: cars first (index = car), then the rest
  // Per zebra, whether someone is on it this frame (-1: not looked at yet). Several cars ask
  // about the same zebra.
  mutable std::vector<signed char> zebraTaken_;
  // This frame's obstacles filed by where they stand: a car looks only at those near the stretch
  // of lane ahead of it, a zebra only at the people near it.
  std::vector<glm::vec3> obstacleAt_;
  PointGrid nearby_{16.f};
  float widestObstacle_ = 0.f;  // the largest halfWidth among this frame's obstacles
  TrafficLights* lights_ = nullptr;
  glm::vec3 taxiLast_{0.f};
  glm::vec3 taxiVelocity_{0.f};
  bool taxiSeen_ = false;
};

}  // namespace game
