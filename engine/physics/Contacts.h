// Contacts: which colliders touch after each fixed step, and telling the scripts of both objects
// about each touch that began.
//
// PhysicsWorld::fixedStep calls deliver() once its bodies are written back; the world's teardown
// calls clear(). Private to engine/physics.
//
// A touch is a pair of colliders. A solid pair begins when Bullet has a point for it nearer than
// a few millimetres and lasts while Bullet keeps any point for it, so a car scraping along a wall
// is one hit, not one per frame. Scraping past a thin post, Bullet drops the pair's last point and
// finds a new one a step or a few later, over and over: a solid pair that parts for less than the
// world's contact hold (PhysicsWorld::setContactHold) is still the same touch, and is not told
// again. A trigger pair lasts while the trigger overlaps the other collider, and ends as soon as
// it does not. Each begun touch is delivered once (onContact / onTriggerEntry) to the scripts on
// both colliders' objects and on the objects of the bodies carrying them, in the order of the
// objects' ids, so a run repeats exactly whatever order Bullet found the pairs in.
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

  // A pair of colliders found touching after a step, kept from step to step while it is found.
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

  // After a step of `dt` seconds: finds what touches in `world` now and tells the scripts of what
  // began.
  void deliver(PhysicsWorld::Impl& world, double dt);
  // The Bullet world went: nothing touches any more.
  void clear();

 private:
  // The side of an entry that a sleeping pile's walk reads and writes, apart from its contact
  // data: several to a cache line.
  struct PairState {
    uint64_t seen = 0;      // the collect that last found it (0: a free place)
    uint32_t adds = 0;      // the manifolds (or overlaps) that added to it in that collect
    bool touching = false;  // near now, or touching after the step before and still found
    bool was = false;       // touching after the step before
    bool kept = false;      // as it was in the step before, which deliver need not look at
    bool held = false;      // a solid touch that parted lately, kept for the hold (in `held_`)
  };
  // Every pair found in the last step, by pair: an open-addressed table of index + 1 (0 for a
  // free slot), its size a power of two at least twice the pairs'. An entry keeps its place in
  // `found` for as long as its pair is found from step to step, so the notes of a sleeping pile
  // reach their pairs by index, without hashing; a pair no longer found leaves (its place is
  // reused), unless it is a solid touch that parted: that one stays, held, for the world's contact
  // hold. A pile of crates makes thousands of contact points a step, most of them for a pair
  // already seen, and keeps its pairs for as long as it sleeps.
  struct PairTable {
    static constexpr uint32_t kNone = ~0u;
    std::vector<Found> found;
    std::vector<PairState> state;  // by the same place
    std::vector<uint32_t> slots;
    std::vector<uint32_t> unused;  // places in `found` of pairs that left
    size_t live = 0;
    uint32_t find(const Pair& key) const;  // its place, or kNone
    uint32_t add(const Pair& key, ColliderRec* a, ColliderRec* b);
    void erase(uint32_t at);
    void clear();
  };
  // What one of Bullet's contact manifolds gave in the step before, by its place in Bullet's
  // list. Bullet neither refreshes nor solves a manifold whose two objects are both asleep, and a
  // sleeping pile keeps hundreds of them: one that slept through the whole step (asleep when
  // noted and still asleep, its objects and the world's structure as they were) gives exactly
  // what it gave then, without its points being read again. A body woken between steps cannot
  // fall asleep again within the next step (its sleep clock starts again from zero), so "asleep
  // at both ends" means "asleep throughout".
  struct ManifoldNote {
    const void* manifold = nullptr;
    const void* body0 = nullptr;
    const void* body1 = nullptr;
    uint64_t collect = 0;              // the collect it was noted in
    uint32_t pair = PairTable::kNone;  // the place of its pair in the table, if it has one
    // Both objects asleep when noted, and one pair of solids for every point (at most
    // ManifoldShare::kPoints of them).
    bool replayable = false;
  };
  // A note's share of its pair's entry, as it was added (kept apart from the notes, which a
  // sleeping pile's walk reads alone): each point's impulse in order, whether a point was near,
  // and its deepest point (the first of the deepest) with the normal already turned to the pair's
  // first collider.
  struct ManifoldShare {
    static constexpr int kPoints = 4;
    bool near = false;
    int points = 0;
    float impulse[kPoints] = {};
    float depth = 1e9f;
    glm::vec3 point{0.f}, normal{0.f};
  };
  // A solid touch no longer found, by its place in the table, and when it parted.
  struct Held {
    uint32_t at;
    double since;
  };
  void collect(PhysicsWorld::Impl& world);
  // After the walk: each held touch found again is the touch it was if it came back within the
  // hold, and a new one if not; one still away that long leaves the table.
  void settleHeld(double hold);
  // The pair's entry, made on first sight, for one more manifold (or overlap) to add to.
  Found& entry(ColliderRec* x, ColliderRec* y, uint32_t* at = nullptr);
  // The entry at `at` for one more manifold to add to, its findings started afresh the first
  // time this collect sees it.
  Found& seen(uint32_t at);

  PairTable pairs_;
  std::vector<uint32_t> seen_;  // the pairs found in this collect that deliver looks at
  size_t found_ = 0;            // the pairs found in this collect, kept ones too
  std::vector<const Found*> fresh_;
  std::vector<ColliderRec*> overlaps_;  // one trigger's overlaps
  std::vector<ManifoldNote> notes_;
  std::vector<ManifoldShare> shares_;  // by the same place
  std::vector<Held> held_;             // in the order they parted
  double now_ = 0.;                    // the world's steps' time, seconds
  uint64_t collects_ = 0;
  uint64_t structure_ = 0;  // the world's structure count at the last collect
};

}  // namespace engine
