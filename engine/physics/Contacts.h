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
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace engine {

class ContactTracker {
 public:
  // Pairs of collider serials, (low, high).
  struct Pair {
    uint64_t a, b;
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
  };

  // After a step: finds what touches in `world` now and tells the scripts of what began.
  void deliver(PhysicsWorld::Impl& world);
  // The Bullet world went: nothing touches any more.
  void clear() { touching_.clear(); }

 private:
  std::vector<Pair> touching_;  // sorted; the pairs touching after the last step
};

}  // namespace engine
