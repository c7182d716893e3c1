// CrowdWalker: someone in the city's crowd, walking a closed loop of points along the pavements
// for ever. A stretch of the loop marked as a zebra crosses a road: the walker waits at the kerb
// (kerbWait seconds, and for as long as a moving car is within crossingClear metres of the
// crossing or coming its way fast enough to be there before the walker is over), then walks over.
// Whatever the stretch, a car that stands still (the taxi at a point, a car at a red light) on the
// way ahead within `clearance` metres stops the walk until it has gone: nobody walks into a parked
// taxi. A hit (the animator in "Dead") ends the walk where it is.
//
// The script sits on the walker's root and moves it; the body the taxi can hit (a "Civilian"
// collider) and the animator whose "Walk" bool it sets are below it. Cars are every RigidBody in
// the scene, seen as a box of carHalfLength by carHalfWidth along their heading.
//
// A walker looks and steps every kStepFrames frames; one farther than farFromTaxi metres from the
// taxi (the level's active car) only every farStepFrames frames, a few centimetres more a step:
// nobody there can be hit, and its body, its place among the traffic's obstacles and its
// transform then cost the frame a third as often. Without a taxi every walker counts as near.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Array.h"
#include "engine/core/Ref.h"
#include "engine/core/Script.h"

namespace engine {
class Animator;
}

namespace game {

class CrowdWalker : public engine::Script {
  TAXI_COMPONENT(CrowdWalker)

 public:
  engine::Array<glm::vec2> path;  // the loop's points (x, z), walked in order, back to the first
  engine::Array<int> zebras;      // stretches (point i to point i + 1) that cross a road
  float height = 0.2f;            // the pavement's top
  float speed = 1.3f;             // m/s
  float kerbWait = 1.2f;          // s at the kerb before a zebra
  float clearance = 2.5f;         // m of the way ahead kept clear of a standing car
  float crossingClear = 30.f;     // m: a moving car this close keeps the walker off a zebra
  float carHalfLength = 3.4f;
  float carHalfWidth = 1.3f;
  float farFromTaxi = 45.f;  // m
  int farStepFrames = 6;

  // Puts the walker `metres` along its loop (from the first point), standing at the kerb if that
  // is the start of a zebra.
  void placeAt(float metres);
  // Where along the loop the walker is: its stretch and metres into it.
  int stretch() const { return stretch_; }
  float along() const { return along_; }
  bool walking() const { return walking_; }
  // Whether it stepped as one far from the taxi at its last look.
  bool far() const { return far_; }
  float loopLength() const;

  void onSceneStart() override;
  void onFrame() override;

  // m/s: a car slower than this stands (a stuck car rocking on its springs too)
  static constexpr float kStanding = 2.f;
  static constexpr int kStepFrames = 2;

 private:
  bool isZebra(int stretch) const;
  glm::vec2 pointOf(int stretch, float along) const;
  float lengthOf(int stretch) const;
  bool standingCarAhead();
  bool carNearCrossing();
  void show(bool walking);
  void face();
  engine::Animator* animator();

  int stretch_ = 0;
  float along_ = 0.f;
  glm::vec2 at_{0.f};   // where it stands (x, z), as last placed
  float atKerb_ = 0.f;  // s waited at the kerb of the zebra ahead
  bool crossing_ = false;
  bool walking_ = false;
  bool shown_ = false;
  bool far_ = false;
  float pending_ = 0.f;  // game time not yet walked
  uint64_t turn_ = 0;    // which of the step frames are this walker's
  engine::Ref<engine::Animator> animator_;
};

}  // namespace game
