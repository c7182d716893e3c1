// Touch tracking and delivery to scripts (see Contacts.h). Called by PhysicsWorld.cpp only.
#include "engine/physics/Contacts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>

#include "engine/core/Script.h"
#include "engine/physics/WorldImpl.h"

namespace engine {

namespace {

using Pair = ContactTracker::Pair;
using Found = ContactTracker::Found;

// Contact points nearer than this begin a touch; once touching, a pair stays so while Bullet
// keeps any point for it (and for the contact hold after it loses the last one), so a car scraping
// along a wall is one hit, not one per frame.
constexpr float kTouchDistance = 0.005f;

ColliderRec* colliderOfWrapper(const PhysicsWorld::Impl& world, const btCollisionObjectWrapper* w) {
  // A compound's child comes with its own shape, which knows its collider; a triangle of a
  // static mesh does not, and its object does.
  if (const void* p = w->getCollisionShape()->getUserPointer())
    return static_cast<ColliderRec*>(const_cast<void*>(p));
  return world.colliderOf(w->getCollisionObject(), -1);
}

// The colliders a trigger overlaps after a step.
struct TriggerCallback : btCollisionWorld::ContactResultCallback {
  TriggerCallback(const PhysicsWorld::Impl& w, ColliderRec& t, std::vector<ColliderRec*>& out)
      : world(w), self(t), found(out) {
    found.clear();
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self.object.get()) return false;
    // A trigger with no body above it only notices things that have one, as two statics never
    // meet; the 500 boxes of a city block cost it nothing.
    if (!self.body) {
      if (proxy->m_collisionFilterGroup == kGroupStatic) return false;
      if (o->getUserIndex() == kOwnerCollider &&
          !static_cast<const ColliderRec*>(o->getUserPointer())->body)
        return false;
    }
    return true;
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObjectWrapper* other = a->getCollisionObject() == self.object.get() ? b : a;
    if (ColliderRec* rec = colliderOfWrapper(world, other))
      if (rec != &self && !(self.body && rec->body == self.body)) found.push_back(rec);
    return 0;
  }
  const PhysicsWorld::Impl& world;
  ColliderRec& self;
  std::vector<ColliderRec*>& found;
};

// Up to this many bodies and carried triggers in the world, a trigger without a body looks at each
// of them rather than have contactTest walk both broadphase trees (a city's worth of boxes it
// would turn down).
constexpr size_t kFewMovers = 32;

// What contactTest finds for a trigger without a body, which notices only things that have one:
// the bodies and the triggers they carry whose broadphase boxes meet the trigger's box (the boxes
// contactTest's walk of the broadphase would come to), each tested as contactTest tests it.
void overlapsOfPlacedTrigger(PhysicsWorld::Impl& w, ColliderRec& t, TriggerCallback& cb) {
  btVector3 lo, hi;
  t.object->getCollisionShape()->getAabb(t.object->getWorldTransform(), lo, hi);
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  auto test = [&](btCollisionObject& o) {
    auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    if (proxy && Intersect(proxy->leaf->volume, box) && cb.needsCollision(proxy))
      w.world->contactPairTest(t.object.get(), &o, cb);
  };
  for (auto& b : w.bodies)
    if (b->inWorld) test(*b->body);
  for (ColliderRec* c : w.carriedTriggers) test(*c->object);
}

size_t slotOf(const Pair& k, size_t mask) {
  uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<size_t>(h ^ (h >> 29)) & mask;
}

// One begun touch, ready for both sides' scripts.
struct Event {
  std::shared_ptr<Collider> first, second;  // first: the collider on the lower object id
  bool trigger;
  Contact forFirst, forSecond;
  std::tuple<int, int, uint64_t, uint64_t> order;
};

// The begun touches as events, in one fixed order, by the objects' ids, whatever Bullet's pair
// order was. Pairs whose colliders are gone by now are dropped.
std::vector<Event> eventsOf(const std::vector<const Found*>& fresh) {
  std::vector<Event> events;
  for (const Found* f : fresh) {
    auto a = std::static_pointer_cast<Collider>(f->a->life.lock());
    auto b = std::static_pointer_cast<Collider>(f->b->life.lock());
    if (!a || !b) continue;
    Event e;
    e.trigger = f->trigger;
    const int ia = a->object().id(), ib = b->object().id();
    const bool aFirst = ia != ib ? ia < ib : f->a->serial < f->b->serial;
    e.first = aFirst ? a : b;
    e.second = aFirst ? b : a;
    e.order = {std::min(ia, ib), std::max(ia, ib), f->key.a, f->key.b};
    if (!e.trigger) {
      auto side = [&](const std::shared_ptr<Collider>& self, const std::shared_ptr<Collider>& o,
                      bool isA) {
        Contact c;
        c.collider = Ref<Collider>(self);
        c.otherCollider = Ref<Collider>(o);
        SceneObject* hit = &o->object();
        if (RigidBody* rb = o->attachedBody()) hit = &rb->object();
        c.other = hit->ref();
        c.otherTag = hit->tag;
        c.point = f->point;
        c.normal = isA ? f->normal : -f->normal;
        c.impulse = f->impulse;
        return c;
      };
      const bool firstIsA = e.first == a;
      e.forFirst = side(e.first, e.second, firstIsA);
      e.forSecond = side(e.second, e.first, !firstIsA);
    }
    events.push_back(std::move(e));
  }
  std::sort(events.begin(), events.end(),
            [](const Event& x, const Event& y) { return x.order < y.order; });
  return events;
}

template <class Fn>
void callScript(Engine& e, Script& s, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    e.logError(std::string("[script] ") + s.type().name + "." + hook + " on '" + s.object().path() +
               "': " + ex.what());
  } catch (...) {
    e.logError(std::string("[script] ") + s.type().name + "." + hook + ": unknown failure");
  }
}

// The scripts told about a collider's touches: those on its object, then those on the object of
// the body that carries it (a car's handler sits on the car, its collider often on a child).
std::vector<std::shared_ptr<Component>> recipients(const Collider& c) {
  std::vector<std::shared_ptr<Component>> out;
  auto take = [&](const SceneObject& o) {
    for (auto& comp : o.components())
      if (comp->activeAndEnabled() && dynamic_cast<Script*>(comp.get())) out.push_back(comp);
  };
  take(c.object());
  if (const RigidBody* b = c.attachedBody(); b && &b->object() != &c.object()) take(b->object());
  return out;
}

// Both sides of each event, first's scripts then second's.
void tell(Engine& engine, const std::vector<Event>& events) {
  for (auto& e : events) {
    for (int side = 0; side < 2; ++side) {
      const auto& self = side == 0 ? e.first : e.second;
      const auto& other = side == 0 ? e.second : e.first;
      if (self->destroyed() || other->destroyed()) break;
      for (auto& comp : recipients(*self)) {
        // A handler may switch either collider off; from then on the pair says nothing more.
        if (!self->activeAndEnabled() || !other->activeAndEnabled()) break;
        if (!comp->activeAndEnabled()) continue;
        auto& s = static_cast<Script&>(*comp);
        if (e.trigger)
          callScript(engine, s, "onTriggerEntry", [&] { s.onTriggerEntry(*other); });
        else
          callScript(engine, s, "onContact",
                     [&] { s.onContact(side == 0 ? e.forFirst : e.forSecond); });
      }
    }
  }
}

}  // namespace

uint32_t ContactTracker::PairTable::find(const Pair& key) const {
  if (slots.empty()) return kNone;
  const size_t mask = slots.size() - 1;
  for (size_t s = slotOf(key, mask);; s = (s + 1) & mask) {
    const uint32_t at = slots[s];
    if (at == 0) return kNone;
    if (found[at - 1].key == key) return at - 1;
  }
}

uint32_t ContactTracker::PairTable::add(const Pair& key, ColliderRec* a, ColliderRec* b) {
  uint32_t at;
  if (!unused.empty()) {
    at = unused.back();
    unused.pop_back();
    found[at] = Found{key, a, b};
    state[at] = PairState{};
  } else {
    at = static_cast<uint32_t>(found.size());
    found.push_back(Found{key, a, b});
    state.emplace_back();
  }
  ++live;
  if (live * 2 > slots.size()) {
    // Over half full: twice the slots (256 at first), every pair placed again.
    slots.assign(std::max<size_t>(256, slots.size() * 2), 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t i = 0; i < found.size(); ++i) {
      if (i == at || state[i].seen == 0) continue;
      size_t s = slotOf(found[i].key, mask);
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = i + 1;
    }
  }
  const size_t mask = slots.size() - 1;
  size_t s = slotOf(key, mask);
  while (slots[s] != 0) s = (s + 1) & mask;
  slots[s] = at + 1;
  return at;
}

void ContactTracker::PairTable::erase(uint32_t at) {
  const size_t mask = slots.size() - 1;
  size_t hole = slotOf(found[at].key, mask);
  while (slots[hole] != at + 1) hole = (hole + 1) & mask;
  // Close the gap: a later pair of the same run moves up into it unless its own slot lies after
  // the gap (cyclically), so every pair stays reachable from its slot without a gap between.
  for (size_t s = (hole + 1) & mask; slots[s] != 0; s = (s + 1) & mask) {
    const size_t home = slotOf(found[slots[s] - 1].key, mask);
    if (((s - home) & mask) >= ((s - hole) & mask)) {
      slots[hole] = slots[s];
      hole = s;
    }
  }
  slots[hole] = 0;
  state[at].seen = 0;  // a free place
  unused.push_back(at);
  --live;
}

void ContactTracker::PairTable::clear() {
  found.clear();
  state.clear();
  slots.clear();
  unused.clear();
  live = 0;
}

void ContactTracker::clear() {
  pairs_.clear();
  seen_.clear();
  notes_.clear();
  shares_.clear();
  held_.clear();
}

Found& ContactTracker::seen(uint32_t at) {
  Found& f = pairs_.found[at];
  PairState& st = pairs_.state[at];
  if (st.seen != collects_) {
    f = Found{f.key, f.a, f.b};
    st = PairState{collects_, 0, st.touching, st.touching};
    ++found_;
    seen_.push_back(at);
  } else if (st.kept) {
    st.kept = false;  // something new adds to it: deliver looks at it after all
    seen_.push_back(at);
  }
  ++st.adds;
  return f;
}

Found& ContactTracker::entry(ColliderRec* x, ColliderRec* y, uint32_t* place) {
  const bool xFirst = x->serial < y->serial;
  const Pair key = xFirst ? Pair{x->serial, y->serial} : Pair{y->serial, x->serial};
  uint32_t at = pairs_.find(key);
  if (at == PairTable::kNone) at = pairs_.add(key, xFirst ? x : y, xFirst ? y : x);
  if (place) *place = at;
  return seen(at);
}

// Every pair touching now: solids from Bullet's contact manifolds, then each trigger's overlaps.
// The pairs found before and not now leave the table.
void ContactTracker::collect(PhysicsWorld::Impl& w) {
  ++collects_;
  seen_.clear();
  found_ = 0;
  const bool sameStructure = structure_ == w.structure;
  structure_ = w.structure;
  const int manifolds = w.dispatcher->getNumManifolds();
  if (notes_.size() < static_cast<size_t>(manifolds)) {
    notes_.resize(manifolds);
    shares_.resize(manifolds);
  }
  // Read once: the walk's stores could otherwise be taken to change them.
  const uint64_t now = collects_;
  btPersistentManifold* const* list = w.dispatcher->getInternalManifoldPointer();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = list[i];
    const btCollisionObject* body0 = m->getBody0();
    const btCollisionObject* body1 = m->getBody1();
    const bool asleep = !body0->isActive() && !body1->isActive();
    ManifoldNote& note = notes_[i];
    if (asleep && note.replayable && note.collect + 1 == now && note.manifold == m &&
        note.body0 == body0 && note.body1 == body1 && sameStructure) {
      note.collect = now;
      if (note.pair == PairTable::kNone) continue;  // nothing to tell of
      // Its pair was found in the step before, so it is still in the table where it was. If this
      // manifold alone made the entry then, the entry is what it would make of it again.
      if (PairState& st = pairs_.state[note.pair]; st.seen != now && st.adds == 1) {
        st.was = st.touching;
        st.seen = now;
        st.kept = true;
        ++found_;
        continue;
      }
      Found& f = seen(note.pair);
      const ManifoldShare& share = shares_[i];
      for (int j = 0; j < share.points; ++j) f.impulse += share.impulse[j];
      if (share.near) f.near = true;
      if (share.depth < f.depth) {
        f.depth = share.depth;
        f.point = share.point;
        f.normal = share.normal;
      }
      continue;
    }
    note = ManifoldNote{m, body0, body1, now, PairTable::kNone, asleep};
    ManifoldShare& share = shares_[i];
    share = ManifoldShare{};
    // The points of a manifold nearly always share one pair of colliders: look it up again only
    // when a point names other compound children (or mesh triangles) than the point before, and
    // then only if they are other colliders.
    int index0 = -2, index1 = -2;
    ColliderRec *x = nullptr, *y = nullptr;
    Found* f = nullptr;
    bool flip = false;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (p.m_index0 != index0 || p.m_index1 != index1) {
        index0 = p.m_index0;
        index1 = p.m_index1;
        ColliderRec* x1 = w.colliderOf(body0, index0);
        ColliderRec* y1 = w.colliderOf(body1, index1);
        if (j == 0 || x1 != x || y1 != y) {
          if (j > 0) note.replayable = false;
          x = x1;
          y = y1;
          f = !x || !y || x == y || x->trigger || y->trigger ? nullptr : &entry(x, y, &note.pair);
          flip = f && f->a != x;  // Bullet's normal points from body 1 towards body 0
        }
      }
      if (!f) continue;
      const float impulse = p.getAppliedImpulse();
      f->impulse += impulse;
      if (j < ManifoldShare::kPoints)
        share.impulse[j] = impulse;
      else
        note.replayable = false;
      share.points = j + 1;
      if (p.getDistance() <= kTouchDistance) f->near = share.near = true;
      if (p.getDistance() < share.depth) {
        share.depth = p.getDistance();
        share.point = toGlm((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        share.normal = toGlm(flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
      }
      if (p.getDistance() < f->depth) {
        f->depth = p.getDistance();
        f->point = share.point;
        f->normal = share.normal;
      }
    }
  }
  for (ColliderRec* tp : w.triggers) {
    ColliderRec& t = *tp;
    if (!t.object || t.dead || t.life.expired()) continue;
    TriggerCallback cb(w, t, overlaps_);
    if (t.body || w.bodies.size() + w.carriedTriggers.size() > kFewMovers)
      w.world->contactTest(t.object.get(), cb);
    else
      overlapsOfPlacedTrigger(w, t, cb);
    for (ColliderRec* other : overlaps_) {
      Found& f = entry(&t, other);
      f.trigger = true;
      f.near = true;
    }
  }
  settleHeld(w.contactHold);
  // The pairs not found now: a solid touch is held for the hold (Bullet may find it again in a
  // step or two), anything else leaves.
  if (found_ + held_.size() != pairs_.live)
    for (uint32_t at = 0; at < pairs_.found.size(); ++at) {
      PairState& st = pairs_.state[at];
      if (st.seen == 0 || st.seen == collects_ || st.held) continue;
      if (st.touching && !pairs_.found[at].trigger && w.contactHold > 0.) {
        st.held = true;
        st.touching = false;
        held_.push_back({at, now_});
      } else {
        pairs_.erase(at);
      }
    }
}

void ContactTracker::settleHeld(double hold) {
  size_t kept = 0;
  for (const Held& h : held_) {
    PairState& st = pairs_.state[h.at];
    // A hair under the hold, so that a parting of a whole number of steps ends the same way
    // whichever way the sum of the steps' times rounds.
    const bool over = now_ - h.since >= hold - 1e-9;
    if (st.seen == collects_) {
      // Found again (seen() made it an entry of this collect, no longer held): back within the
      // hold it is the touch it was, told already; later it is a new one.
      if (!over) st.was = true;
      continue;
    }
    if (over) {
      st.held = false;
      pairs_.erase(h.at);
      continue;
    }
    held_[kept++] = h;
  }
  held_.resize(kept);
}

void ContactTracker::deliver(PhysicsWorld::Impl& world, double dt) {
  now_ += dt;
  collect(world);

  // What touches now, and which of those touches began in this step.
  fresh_.clear();
  for (uint32_t at : seen_) {
    Found& f = pairs_.found[at];
    PairState& st = pairs_.state[at];
    st.touching = f.near || st.was;
    if (!st.touching || st.was) continue;
    if (!f.trigger) {
      // Two bodies that physics does not move (kinematic against static) only brush.
      auto moves = [](const ColliderRec* c) { return c->body && !c->body->kinematic; };
      if (!moves(f.a) && !moves(f.b)) continue;
    }
    fresh_.push_back(&f);
  }
  if (fresh_.empty()) return;

  tell(world.engine, eventsOf(fresh_));
}

}  // namespace engine
