// Contacts: which colliders touch after each fixed step, and telling the scripts of both objects
// about each touch that began.
//
// PhysicsWorld::fixedStep calls deliver() once its bodies are written back; the world's teardown
// calls clear(). Private to engine/physics.
//
// A touch is a pair of colliders. A solid pair begins when Bullet has a point for it nearer than
// a few millimetres and lasts while Bullet keeps any point for it, so a car scraping along a wall
// is one hit, not one per frame; a trigger pair lasts while the trigger overlaps the other
// collider. Each begun touch is delivered once (onContact / onTriggerEntry) to the scripts on both
// colliders' objects and on the objects of the bodies carrying them, in the order of the objects'
// ids, so a run repeats exactly whatever order Bullet found the pairs in.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

struct ColliderRec;

class ContactTracker {
 public:
  // Pairs of collider serials, (low, high).
  struct Pair {
    uint64_t a, b;
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
  };

  // A pair of colliders touching after this step.
  struct Found {
    Pair key;
    ColliderRec* a;  // the collider with serial key.a
    ColliderRec* b;
    bool trigger = false;
    // Contact data from a's side: the deepest point, the normal from b towards a.
    glm::vec3 point{0.f}, normal{0.f};
    float depth = 1e9f, impulse = 0.f;
    bool near = false;
  };

  // After a step: finds what touches in `world` now and tells the scripts of what began.
  void deliver(PhysicsWorld::Impl& world);
  // The Bullet world went: nothing touches any more.
  void clear() { touching_.clear(); }

 private:
  void collect(PhysicsWorld::Impl& world);
  Found& entry(ColliderRec* x, ColliderRec* y);

  std::vector<Pair> touching_;  // sorted; the pairs touching after the last step
  // The step's working sets, kept from step to step so that a steady world allocates nothing.
  // A city's worth of crates makes thousands of contact points a step, many of them for the same
  // pair: `slots_` finds a pair's entry in `found_` by hashing (an open-addressed table holding
  // index + 1, 0 for a free slot, its size a power of two at least twice the entries').
  std::vector<Found> found_;
  std::vector<uint32_t> slots_;
  std::vector<Pair> now_;
  std::vector<const Found*> fresh_;
  std::vector<ColliderRec*> overlaps_;  // one trigger's overlaps
};

}  // namespace engine
