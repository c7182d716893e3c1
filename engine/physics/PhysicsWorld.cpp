// The world itself (see PhysicsWorld.h): creating and tearing down the Bullet world, the fixed
// step, keeping bodies and colliders in line with the scene both ways, and the ray and sphere
// queries. The engine calls fixedStep and sceneReplaced; RigidBody and Collider register here and
// ask for their velocities and pushes; scripts and the car's autopilot query. Shapes.cpp builds
// the colliders' shapes, Contacts.cpp tells scripts of touches after each step, and the cars'
// wheels are CarPhysics.cpp's, reached through WorldCar (WorldImpl.h).
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Shapes.h"
#include "engine/physics/WorldImpl.h"

namespace engine {

btTransform toBt(const glm::vec3& p, const glm::quat& q) {
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}
btVector3 toBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

glm::vec3 lossyScale(const glm::mat4& m) {
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

bool queryWants(const btBroadphaseProxy* proxy, QueryScope scope) {
  if (proxy->m_collisionFilterGroup & kGroupTrigger) return false;
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!o->hasContactResponse()) return false;
  return scope != QueryScope::staticOnly || proxy->m_collisionFilterGroup == kGroupStatic;
}

namespace {

glm::quat rotationOf(const glm::mat4& m, const glm::vec3& s) {
  glm::mat3 r(glm::vec3(m[0]) / std::max(s.x, 1e-6f), glm::vec3(m[1]) / std::max(s.y, 1e-6f),
              glm::vec3(m[2]) / std::max(s.z, 1e-6f));
  return glm::normalize(glm::quat_cast(r));
}

// Where a collider's shape sits in the world: the object's pose with the centre offset applied.
glm::vec3 centreOf(const Collider& c, const glm::mat4& world) {
  return glm::vec3(world * glm::vec4(c.center, 1.f));
}
btTransform colliderPose(const Collider& c, const glm::mat4& world, const glm::vec3& scale) {
  return toBt(centreOf(c, world), rotationOf(world, scale));
}

// The world frame of a rigid body: its object's pose moved to the centre of mass.
btTransform bodyFrame(const RigidBody& b, glm::vec3& comScaled) {
  const Transform& t = b.transform();
  const glm::mat4 m = t.worldMatrix();
  const glm::vec3 s = lossyScale(m);
  comScaled = b.centerOfMass * s;
  const glm::quat rot = rotationOf(m, s);
  const glm::vec3 origin = glm::vec3(m[3]) + rot * comScaled;
  return toBt(origin, rot);
}

bool sameQuat(const glm::quat& a, const glm::quat& b) {
  return std::abs(glm::dot(a, b)) > 1.f - 1e-6f;
}

// Adds to Bullet's pair cache the pairs of a broadphase box and the boxes it overlaps, as the
// broadphase's own search for a box it moved does (that one is private to Bullet).
struct NewPairs : btDbvt::ICollide {
  explicit NewPairs(btDbvtBroadphase& b) : broadphase(b) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    if (a == b) return;
    auto* pa = static_cast<btDbvtProxy*>(a->data);
    auto* pb = static_cast<btDbvtProxy*>(b->data);
    if (pa->m_uniqueId > pb->m_uniqueId) std::swap(pa, pb);
    broadphase.m_paircache->addOverlappingPair(pa, pb);
    ++broadphase.m_newpairs;
  }
  btDbvtBroadphase& broadphase;
};

}  // namespace

bool ChainMark::changed(const SceneObject& from) const {
  // Only objects still in the chain are read: a link whose object went is a changed chain.
  const SceneObject* o = &from;
  for (const Link& l : links) {
    if (o != l.object || o->transform().changes() != l.changes) return true;
    o = o->parent();
  }
  return o != nullptr;
}

void ChainMark::remember(const SceneObject& from, bool watch) {
  links.clear();
  for (const SceneObject* o = &from; o; o = o->parent()) {
    Transform& t = o->transform();
    if (watch) t.watch();
    links.push_back({o, t.changes()});
  }
}

// ---------------------------------------------------------------- the Bullet world

void PhysicsWorld::Impl::createWorld() {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), config.get());
  world->setGravity(gravity);
  // Push overlapping bodies apart without giving them speed: a car that hits a wall should stop
  // against it, not bounce back off Bullet's penetration fix (and hit it a second time).
  world->getSolverInfo().m_splitImpulse = true;
  world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.f;
  // Statics sleep and are moved by hand (with their bounds), so Bullet need not refresh the
  // bounds of a whole city every step.
  world->setForceUpdateAllAabbs(false);
  // A moving body's box in the broadphase is kept a little longer than the body, ahead of it
  // the way it goes (kMovingBoxAhead of its half size): a car at a town's pace then leaves its
  // box every few steps instead of every step, and only then is it looked up among the rest.
  // Pairs come from the boxes, contacts from the shapes, so what touches is as before.
  broadphase->setVelocityPrediction(kMovingBoxAhead);
}

void PhysicsWorld::Impl::destroyWorld() {
  if (!world) return;
  for (WorldCar* c : riding) c->detach();
  riding.clear();
  for (auto& b : bodies) {
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
    b->body.reset();
    b->motion.reset();
    b->compound.reset();
    b->placeholder.reset();
    b->solids.clear();
    b->rebuild = true;
    b->written = false;
    b->kinematic = false;
  }
  for (auto& c : colliders) {
    if (c->object) world->removeCollisionObject(c->object.get());
    c->object.reset();
    c->shape.reset();
    c->triangles.reset();
    c->built = false;
    c->body = nullptr;
  }
  placedStatics.clear();
  carriedTriggers.clear();
  triggers.clear();
  unbalanced = 0;
  ++structure;
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
  contacts.clear();
}

ColliderRec* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == kOwnerCollider) return static_cast<ColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() != kOwnerBody) return nullptr;
  auto* b = static_cast<BodyRec*>(o->getUserPointer());
  if (b->solids.empty() || !b->compound) return nullptr;
  if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) return b->solids.front();
  return b->solids[childIndex];
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::Impl::syncStructure() {
  if (!world) {
    createWorld();
    dirty = true;
  }
  if (!dirty) return;
  dirty = false;
  ++structure;
  dropGone();
  buildColliders();
  rebuildBodies();
  sortPlaced();
}

// Takes a collider's Bullet side apart: out of the world, out of its body's compound (which is
// then rebuilt), back to not built.
void PhysicsWorld::Impl::unbuild(ColliderRec& c) {
  if (c.object) world->removeCollisionObject(c.object.get());
  c.object.reset();
  if (c.body) {
    auto& s = c.body->solids;
    if (std::find(s.begin(), s.end(), &c) != s.end()) {
      s.erase(std::remove(s.begin(), s.end(), &c), s.end());
      // Out of the world before its compound loses the child shape.
      if (c.body->inWorld) world->removeRigidBody(c.body->body.get());
      c.body->inWorld = false;
      c.body->rebuild = true;
    }
  }
  c.shape.reset();
  c.triangles.reset();
  c.body = nullptr;
  c.built = false;
}

// Bodies and colliders whose components went (destroyed, or switched off for good).
void PhysicsWorld::Impl::dropGone() {
  // Bodies that went: their colliders fall back to static (or to a body further up).
  for (auto& b : bodies) {
    if (!b->dead && !b->life.expired()) continue;
    detachCarsOf(b.get());
    for (auto& c : colliders)
      if (c->body == b.get()) unbuild(*c);
    if (b->inWorld) world->removeRigidBody(b->body.get());
    b->inWorld = false;
  }
  std::erase_if(pushed, [](BodyRec* b) { return b->dead || b->life.expired(); });
  bodies.erase(std::remove_if(bodies.begin(), bodies.end(),
                              [](auto& b) { return b->dead || b->life.expired(); }),
               bodies.end());
  for (auto& c : colliders)
    if (c->dead || c->life.expired()) unbuild(*c);
  colliders.erase(std::remove_if(colliders.begin(), colliders.end(),
                                 [](auto& c) { return c->dead || c->life.expired(); }),
                  colliders.end());
}

// Every collider whose body, or whether it is a trigger, changed since it was built is built
// again: a static or trigger becomes an object of its own, a body's solid a part of its compound.
void PhysicsWorld::Impl::buildColliders() {
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    RigidBody* rb = c.comp->attachedBody();
    BodyRec* want = rb ? bodyOf(*rb) : nullptr;
    if (c.built && want == c.body && c.trigger == c.comp->trigger) continue;
    unbuild(c);
    const Collider& col = *c.comp;
    const glm::mat4 m = col.transform().worldMatrix();
    c.scale = lossyScale(m);
    c.trigger = col.trigger;
    c.body = want;
    c.shape = buildShape(engine, col, c.scale, want != nullptr, c.triangles);
    c.reachShape = nullptr;
    c.shape->setUserPointer(&c);
    if (c.trigger || !want) {
      addStandalone(c, col, m);
    } else {
      want->solids.push_back(&c);
      if (want->inWorld) world->removeRigidBody(want->body.get());
      want->inWorld = false;
      want->rebuild = true;
    }
    c.built = true;
  }
}

// A static collider or a trigger: a collision object of its own in the world.
void PhysicsWorld::Impl::addStandalone(ColliderRec& c, const Collider& col, const glm::mat4& m) {
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setUserPointer(&c);
  c.object->setUserIndex(kOwnerCollider);
  c.object->setFriction(col.friction);
  c.object->setRestitution(col.bounciness);
  c.object->setWorldTransform(colliderPose(col, m, c.scale));
  c.object->setActivationState(ISLAND_SLEEPING);
  c.placed = m;
  c.remember();
  if (c.trigger) {
    c.object->setCollisionFlags(c.object->getCollisionFlags() |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world->addCollisionObject(c.object.get(), kGroupTrigger, 0);
  } else {
    world->addCollisionObject(c.object.get(), kGroupStatic, kMaskStatic);
  }
  if (!c.body) {
    ++unbalanced;
    filedAfter = bulletSteps + btDbvtBroadphase::STAGECOUNT;
  }
}

// Each body whose solids changed gets a new compound of them (a small sphere that touches
// nothing while it has none) and goes back into the world.
void PhysicsWorld::Impl::rebuildBodies() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.rebuild) continue;
    b.rebuild = false;
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    const RigidBody& rb = *b.comp;
    const btTransform frame = bodyFrame(rb, b.com);
    auto compound = std::make_unique<btCompoundShape>();
    for (ColliderRec* c : b.solids) {
      const glm::mat4 m = c->comp->transform().worldMatrix();
      compound->addChildShape(frame.inverse() * colliderPose(*c->comp, m, c->scale),
                              c->shape.get());
    }
    btCollisionShape* shape = compound.get();
    if (b.solids.empty()) {
      if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.1f);
      shape = b.placeholder.get();
    }
    if (!b.body) {
      b.motion = std::make_unique<btDefaultMotionState>(frame);
      btRigidBody::btRigidBodyConstructionInfo info(1.f, b.motion.get(), shape);
      b.body = std::make_unique<btRigidBody>(info);
      b.body->setUserPointer(&b);
      b.body->setUserIndex(kOwnerBody);
      b.kinematic = !rb.kinematic;  // forces applyBody to set every property below
    } else {
      b.body->setCollisionShape(shape);
    }
    b.compound = std::move(compound);
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.solids.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.body->setCollisionFlags(flags);
    if (!b.solids.empty()) {
      b.body->setFriction(b.solids.front()->comp->friction);
      b.body->setRestitution(b.solids.front()->comp->bounciness);
    }
    b.mass = -1.f;  // inertia follows the new shape
    applyBody(b);
    world->addRigidBody(b.body.get(), kGroupBody, b.solids.empty() ? 0 : kMaskBody);
    b.inWorld = true;
  }
}

void PhysicsWorld::Impl::sortPlaced() {
  placedStatics.clear();
  carriedTriggers.clear();
  triggers.clear();
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    if (!c.object) continue;
    (c.body ? carriedTriggers : placedStatics).push_back(&c);
    if (c.trigger) triggers.push_back(&c);
  }
  // A collider new to the list has not been looked at yet.
  lookAtAllStatics = true;
}

namespace {
// Whether a body's fields differ from what was last applied to Bullet, so that applyBody has
// something to do. Compared for every body at every step, so it reads the few fields it needs only.
bool settingsDiffer(const BodyRec& b, const RigidBody& rb) {
  const float mass = rb.mass > 0.f ? rb.mass : 1.f;
  return rb.kinematic != b.kinematic || (!rb.kinematic && mass != b.mass) ||
         rb.useGravity != b.gravity || rb.drag != b.drag || rb.angularDrag != b.angularDrag;
}

// A body's transform chain as this world last wrote or read it (BodyRec::writtenMark and its
// quick copy), and whether it changed since. Change counts only grow, so a quick copy older than
// the mark (a teleport re-marks only the mark) that still matches means the mark matches too.
void rememberWritten(BodyRec& b, uint64_t tree) {
  b.writtenMark.remember(b.comp->object(), false);
  const auto& links = b.writtenMark.links;
  b.quickLinks = -1;
  if (links.size() > static_cast<size_t>(BodyRec::kQuick)) return;
  for (size_t k = 0; k < links.size(); ++k) {
    b.quickTransforms[k] = &links[k].object->transform();
    b.quickChanges[k] = links[k].changes;
  }
  b.quickLinks = static_cast<int>(links.size());
  b.quickTree = tree;
}

// The same after a write-back, which moved only the body's own transform: while the tree stands
// still the quick copy names the very objects the mark holds, so their counts are read afresh
// through it in place of walking the chain and filling the mark again.
void rememberWrittenAgain(BodyRec& b, uint64_t tree) {
  auto& links = b.writtenMark.links;
  if (b.quickLinks < 0 || b.quickTree != tree || links.size() != static_cast<size_t>(b.quickLinks))
    return rememberWritten(b, tree);
  for (int k = 0; k < b.quickLinks; ++k)
    links[k].changes = b.quickChanges[k] = b.quickTransforms[k]->changes();
}

bool writtenChainChanged(const BodyRec& b, uint64_t tree) {
  if (b.quickLinks < 0 || b.quickTree != tree) return b.writtenMark.changed(b.comp->object());
  for (int k = 0; k < b.quickLinks; ++k)
    if (b.quickTransforms[k]->changes() != b.quickChanges[k]) return true;
  return false;
}
}  // namespace

// Brings Bullet's body in line with the component's fields (kinematic, mass, gravity, drag).
void PhysicsWorld::Impl::applyBody(BodyRec& b) {
  if (!b.body || b.life.expired() || !settingsDiffer(b, *b.comp)) return;
  const RigidBody& rb = *b.comp;
  btRigidBody& body = *b.body;
  const bool wasIn = b.inWorld;
  const float mass = rb.mass > 0.f ? rb.mass : 1.f;
  if (rb.kinematic != b.kinematic || (!rb.kinematic && mass != b.mass)) {
    // Bullet takes a body's kind only as it enters the world.
    if (wasIn) world->removeRigidBody(&body);
    btCollisionShape* shape = body.getCollisionShape();
    if (rb.kinematic) {
      body.setMassProps(0.f, btVector3(0, 0, 0));
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setActivationState(DISABLE_DEACTIVATION);
      // The motion state is where Bullet reads a kinematic pose from: start it here, standing.
      b.motion->setWorldTransform(body.getWorldTransform());
      body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
      btVector3 inertia(0, 0, 0);
      shape->calculateLocalInertia(mass, inertia);
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(mass, inertia);
      body.updateInertiaTensor();
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    }
    if (rb.kinematic != b.kinematic) {
      // Stopping or releasing leaves it at rest where it is.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
      body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
      body.clearForces();
    }
    b.kinematic = rb.kinematic;
    b.mass = mass;
    b.gravity = !rb.useGravity;  // re-applied below
    if (wasIn) world->addRigidBody(&body, kGroupBody, b.solids.empty() ? 0 : kMaskBody);
  }
  if (rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    if (rb.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(gravity);
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body.setDamping(std::clamp(rb.drag, 0.f, 1.f), std::clamp(rb.angularDrag, 0.f, 1.f));
  }
}

// ---------------------------------------------------------------- scene <-> physics

void PhysicsWorld::Impl::syncFromScene(bool statics) {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.body || b.life.expired()) continue;
    // A pile of sleeping crates costs a look at each one's fields and change count, no more.
    applyBody(b);
    if (b.kinematic) {
      glm::vec3 com;
      b.motion->setWorldTransform(bodyFrame(*b.comp, com));
      continue;
    }
    if (!b.written || !writtenChainChanged(b, engine.treeVersion())) continue;
    // A dynamic body whose transform someone else moved jumps there, keeping its velocity.
    const Transform& t = b.comp->transform();
    if (t.position() != b.writtenPos || !sameQuat(t.rotation(), b.writtenRot)) {
      glm::vec3 com;
      const btTransform frame = bodyFrame(*b.comp, com);
      b.body->setWorldTransform(frame);
      b.body->setInterpolationWorldTransform(frame);
      b.motion->setWorldTransform(frame);
      b.body->activate(true);
      if (b.inWorld) world->updateSingleAabb(b.body.get());
      b.writtenPos = t.position();
      b.writtenRot = t.rotation();
    }
    rememberWritten(b, engine.treeVersion());
  }
  if (!statics) return;
  auto follow = [&](ColliderRec& c) {
    if (c.life.expired() || !c.moved()) return;
    c.remember();
    const glm::mat4 m = c.comp->transform().worldMatrix();
    if (m != c.placed) place(c, m);
  };
  // Statics watch their chains: while no watched transform changed, none of them moved and the
  // city costs nothing; when a few did (a pedestrian's walk), only the statics below those few
  // are looked at. After a change of the tree (an object made, destroyed, adopted) or of the
  // world's own lists, every static is looked at once. Triggers carried by bodies are few and
  // checked every time.
  Transform::takeChangedWatched(engine, changedWatched);
  if (lookAtAllStatics || engine.treeVersion() != seenTree) {
    for (ColliderRec* c : placedStatics) follow(*c);
    // The chains are as the tree is now: index the statics by every object of their chains.
    staticsByLink.clear();
    for (ColliderRec* c : placedStatics)
      for (const ChainMark::Link& l : c->mark.links) staticsByLink[l.object].push_back(c);
  } else {
    for (Transform* t : changedWatched)
      if (auto it = staticsByLink.find(&t->object()); it != staticsByLink.end())
        for (ColliderRec* c : it->second) follow(*c);
  }
  lookAtAllStatics = false;
  seenTree = engine.treeVersion();
  for (ColliderRec* c : carriedTriggers) follow(*c);
  syncStructure();
}

// Puts the Bullet object of a static or of a trigger carried by a body where its object's world
// matrix now says. A new scale needs a new shape (the structure is made again). A matrix that only
// moved keeps the rotation of the last placing, made from the same columns: a walker costs its
// new centre, not a scale and a rotation taken out of its matrix again.
void PhysicsWorld::Impl::place(ColliderRec& c, const glm::mat4& m) {
  const bool turned = m[0] != c.placed[0] || m[1] != c.placed[1] || m[2] != c.placed[2];
  c.placed = m;
  btTransform pose = c.object->getWorldTransform();
  if (turned) {
    const glm::vec3 s = lossyScale(m);
    if (glm::any(glm::greaterThan(glm::abs(s - c.scale), glm::vec3(1e-4f)))) {
      c.built = false;  // a new size needs a new shape
      dirty = true;
      return;
    }
    pose = colliderPose(*c.comp, m, c.scale);
  } else {
    pose.setOrigin(toBt(centreOf(*c.comp, m)));
  }
  c.object->setWorldTransform(pose);
  if (c.body) {
    world->updateSingleAabb(c.object.get());
  } else {
    c.moves = true;
    fitMovedStatic(c);
  }
}

// Bullet's broadphase keeps two trees of boxes: one of those that moved lately, which every ray,
// sweep and moved box walks, and one of the still ones. A box set through setAabb goes to the
// first and is filed back into the second two Bullet steps later, with a search for its pairs
// each way and a re-balance of the still tree after it. A walking pedestrian's box would make that
// trip every few frames or, kept among the moving ones, make every wheel ray of every car walk
// past it. So the box of a static that moves is kept padded by kMovedStaticPad and refitted only
// when the shape leaves it, and once filed among the still boxes it is refitted in that tree, with
// the pair search setAabb would make. Its box always holds the shape's own, grown as Bullet grows
// every box, so the pairs, and with them every contact, ray and sweep, are those of the exact box.
void PhysicsWorld::Impl::fitMovedStatic(ColliderRec& c) {
  btCollisionObject& o = *c.object;
  const btCollisionShape& shape = *o.getCollisionShape();
  const btTransform& pose = o.getWorldTransform();
  btVector3 lo, hi;
  if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    // A box's getAabb is its centre less and plus its reach for its turn: the reach is asked for
    // with the centre at the origin, where it comes back as it is, and kept for the same turn.
    if (c.reachShape != &shape || !(c.reachBasis == pose.getBasis())) {
      btVector3 unused;
      shape.getAabb(btTransform(pose.getBasis(), btVector3(0, 0, 0)), unused, c.reach);
      c.reachShape = &shape;
      c.reachBasis = pose.getBasis();
    }
    lo = pose.getOrigin() - c.reach;
    hi = pose.getOrigin() + c.reach;
  } else {
    shape.getAabb(pose, lo, hi);
  }
  const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold,
                        gContactBreakingThreshold);
  lo -= reach;
  hi += reach;
  auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
  const btVector3 &keptMin = proxy->m_aabbMin, &keptMax = proxy->m_aabbMax;
  if (lo.x() >= keptMin.x() && lo.y() >= keptMin.y() && lo.z() >= keptMin.z() &&
      hi.x() <= keptMax.x() && hi.y() <= keptMax.y() && hi.z() <= keptMax.z())
    return;
  const btVector3 pad(kMovedStaticPad, kMovedStaticPad, kMovedStaticPad);
  lo -= pad;
  hi += pad;
  if (proxy->stage != btDbvtBroadphase::STAGECOUNT) {
    // Not filed among the still boxes yet (it came in lately): the broadphase files it later.
    broadphase->setAabb(proxy, lo, hi, dispatcher.get());
    return;
  }
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  broadphase->m_sets[btDbvtBroadphase::FIXED_SET].update(proxy->leaf, box);
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  NewPairs pairs(*broadphase);
  for (btDbvt& set : broadphase->m_sets)
    set.collideTTpersistentStack(set.m_root, proxy->leaf, pairs);
  broadphase->m_needcleanup = true;  // its next pass drops the pairs the box no longer has
}

// Bullet files a new scene's boxes into its tree of still boxes as they come and re-balances the
// tree only a little after each filing (about one pass per box in it), which leaves it lopsided
// for the rays that walk it every step, a car's wheels' above all. Once the boxes this world gave
// statics are all filed, it re-balances the tree further, kBalancePasses passes for each: a city
// once after it is built, a static added later a few passes' worth.
void PhysicsWorld::Impl::balanceStillTree() {
  if (unbalanced == 0 || bulletSteps < filedAfter) return;
  broadphase->m_sets[btDbvtBroadphase::FIXED_SET].optimizeIncremental(kBalancePasses * unbalanced);
  unbalanced = 0;
}

void PhysicsWorld::Impl::writeBack() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.body || b.kinematic) continue;
    // Asleep: nothing moved. Asked before the component's life, which a sleeping pile then never
    // reads.
    if (b.written && !b.body->isActive()) continue;
    if (b.life.expired()) continue;
    const btTransform& f = b.body->getWorldTransform();
    const glm::quat rot = toGlm(f.getRotation());
    const glm::vec3 pos = toGlm(f.getOrigin()) - rot * b.com;
    Transform& t = b.comp->transform();
    t.setPosition(pos);
    t.setRotation(rot);
    b.writtenPos = t.position();
    b.writtenRot = t.rotation();
    rememberWrittenAgain(b, engine.treeVersion());
    b.written = true;
  }
  // Triggers carried by a body follow it before they are tested.
  for (ColliderRec* cp : carriedTriggers) {
    ColliderRec& c = *cp;
    if (!c.object || c.life.expired() || !c.moved()) continue;
    c.remember();
    const glm::mat4 m = c.comp->transform().worldMatrix();
    if (m == c.placed) continue;
    c.placed = m;
    c.object->setWorldTransform(colliderPose(*c.comp, m, c.scale));
    world->updateSingleAabb(c.object.get());
  }
}

// ---------------------------------------------------------------- cars (as the world sees them)

BodyRec* PhysicsWorld::Impl::bodyOf(const RigidBody& b) { return static_cast<BodyRec*>(b.record_); }

void PhysicsWorld::Impl::addCar(WorldCar& car) { cars.push_back(&car); }

void PhysicsWorld::Impl::removeCar(WorldCar& car) {
  std::erase(cars, &car);
  std::erase(riding, &car);
}

void PhysicsWorld::Impl::attachCars() {
  for (WorldCar* car : cars)
    if (car->attach()) riding.push_back(car);
}

void PhysicsWorld::Impl::detachCarsOf(const BodyRec* b) {
  for (WorldCar* car : riding)
    if (car->chassis() == b) car->detach();
  std::erase_if(riding, [](WorldCar* car) { return !car->chassis(); });
}

// ---------------------------------------------------------------- PhysicsWorld

namespace {
// The last engine asked about and its world. Looking a module up costs a dynamic_cast for each
// module before it (with a name compare for each that is not a world), and the car, its camera
// and the bodies ask several times a frame. A world takes itself out of here when it goes; an
// engine without a world is not remembered, as one may be added later. Main thread only.
struct KnownWorld {
  const Engine* engine = nullptr;
  PhysicsWorld* world = nullptr;
} known;
}  // namespace

// The Bullet world is made when first needed (the first step or query after a scene change): its
// collision pools take a few megabytes to clear, which a world made up front, or for a scene that
// never steps, would spend for nothing.
PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PhysicsWorld::~PhysicsWorld() {
  if (known.world == this) known = {};
  Impl& m = *impl_;
  for (WorldCar* c : m.cars) c->forgetWorld();
  m.cars.clear();
  m.riding.clear();
  m.destroyWorld();
  // Components that outlive the world forget it.
  for (auto& b : m.bodies)
    if (!b->life.expired()) b->comp->record_ = nullptr;
  for (auto& c : m.colliders)
    if (!c->life.expired()) c->comp->record_ = nullptr;
}

PhysicsWorld* PhysicsWorld::of(const Component& c) {
  const Engine& e = c.object().engine();
  if (&e == known.engine) return known.world;
  PhysicsWorld* w = e.module<PhysicsWorld>();
  if (w) known = {&e, w};
  return w;
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
  impl_->gravity = toBt(g);
  if (impl_->world) impl_->world->setGravity(impl_->gravity);
}
glm::vec3 PhysicsWorld::gravity() const { return toGlm(impl_->gravity); }
void PhysicsWorld::setSubsteps(int n) { impl_->substeps = std::max(1, n); }
int PhysicsWorld::substeps() const { return impl_->substeps; }
void PhysicsWorld::setContactHold(double seconds) {
  impl_->contactHold = std::isfinite(seconds) ? std::max(0., seconds) : 0.;
}
double PhysicsWorld::contactHold() const { return impl_->contactHold; }

void PhysicsWorld::sceneReplaced() {
  Impl& m = *impl_;
  // The old scene's bodies already left (their disables ran); long-lived ones are built again in
  // the fresh world, made at the next step.
  m.destroyWorld();
  m.dirty = true;
}

void PhysicsWorld::fixedStep(double dt) {
  Impl& m = *impl_;
  m.syncStructure();
  const uint64_t frame = m.engine.time().frame;
  const bool statics = frame != m.syncedFrame;
  m.syncFromScene(statics);
  m.syncedFrame = frame;
  m.attachCars();

  // A copy: step work may add or remove listeners.
  m.listenersNow.assign(m.listeners.begin(), m.listeners.end());
  for (auto& l : m.listenersNow) {
    auto owner = l.life.lock();
    if (!owner || !owner->activeAndEnabled()) continue;
    try {
      l.listener->beforeStep(dt);
    } catch (const std::exception& e) {
      m.engine.logError(std::string("[physics] step work of ") + owner->type().name + " on '" +
                        owner->object().path() + "': " + e.what());
    }
  }
  m.listenersNow.clear();
  m.syncStructure();
  m.attachCars();

  const double sub = dt / m.substeps;
  for (WorldCar* c : m.riding) c->beforeSubsteps(sub);
  for (int i = 0; i < m.substeps; ++i) {
    for (BodyRec* b : m.pushed)
      if (b->inWorld && !b->kinematic && !b->force.isZero()) b->body->applyCentralForce(b->force);
    m.world->stepSimulation(static_cast<btScalar>(sub), 0);
    ++m.bulletSteps;
  }
  m.balanceStillTree();
  for (BodyRec* b : m.pushed) {
    b->force.setZero();
    b->pushed = false;
  }
  m.pushed.clear();
  m.writeBack();
  m.contacts.deliver(m, dt);
  ++m.steps;
}

namespace {

// A ray's or a sweep's closest hit as the scripts see it: where, facing which way, how far along
// the `length` metres cast, and the collider it met.
RayHit hitOf(PhysicsWorld::Impl& m, const btVector3& point, const btVector3& normal,
             btScalar fraction, float length, const btCollisionObject* object, int child) {
  RayHit hit;
  hit.point = toGlm(point);
  hit.normal = glm::normalize(toGlm(normal));
  hit.distance = fraction * length;
  if (ColliderRec* c = m.colliderOf(object, child)) hit.collider = c->comp;
  return hit;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const glm::vec3& from, const glm::vec3& to,
                                            QueryScope scope) {
  Impl& m = *impl_;
  m.syncStructure();
  RayCallback cb(toBt(from), toBt(to), scope);
  m.world->rayTest(toBt(from), toBt(to), cb);
  if (!cb.hasHit()) return std::nullopt;
  return hitOf(m, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction,
               glm::length(to - from), cb.m_collisionObject, cb.child);
}

std::optional<RayHit> PhysicsWorld::sphereCast(const glm::vec3& from, const glm::vec3& to,
                                               float radius, QueryScope scope) {
  Impl& m = *impl_;
  m.syncStructure();
  if (glm::length(to - from) < 1e-5f) return std::nullopt;
  // One sphere for every cast (the camera casts each frame), sized for this one.
  m.querySphere.setUnscaledRadius(std::max(radius, 1e-3f));
  const btTransform a(btMatrix3x3::getIdentity(), toBt(from));
  const btTransform b(btMatrix3x3::getIdentity(), toBt(to));
  SweepCallback cb(a.getOrigin(), b.getOrigin(), scope);
  if (scope == QueryScope::staticOnly)
    sweepStatics(m, m.querySphere, a, b, cb);
  else
    m.world->convexSweepTest(&m.querySphere, a, b, cb);
  if (!cb.hasHit()) return std::nullopt;
  return hitOf(m, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction,
               glm::length(to - from), cb.m_hitCollisionObject, cb.child);
}

bool PhysicsWorld::moverNear(const RigidBody& self, float margin) {
  Impl& m = *impl_;
  m.syncStructure();
  const BodyRec* me = Impl::bodyOf(self);
  if (!me || !me->body || !me->inWorld) return false;
  btVector3 lo, hi;
  me->body->getCollisionShape()->getAabb(me->body->getWorldTransform(), lo, hi);
  const btVector3 grow(margin, margin, margin);
  // Boxes are enough: "near" is a margin's worth, and the broadphase keeps them already.
  struct Near : btBroadphaseAabbCallback {
    const Impl& m;
    const btCollisionObject* self;
    bool found = false;
    Near(const Impl& w, const btCollisionObject* s) : m(w), self(s) {}
    bool process(const btBroadphaseProxy* proxy) override {
      // The broadphase walks on whatever this answers: once found, the rest are passed over.
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (found || o == self || !queryWants(proxy, QueryScope::solids)) return !found;
      if (o->getUserIndex() == kOwnerBody) {
        found = true;
      } else if (const ColliderRec* c = m.colliderOf(o, -1)) {
        found = !c->trigger && !c->body && c->moves;
      }
      return !found;
    }
  } near(m, me->body.get());
  m.broadphase->aabbTest(lo - grow, hi + grow, near);
  return near.found;
}

void PhysicsWorld::add(RigidBody& body) {
  if (body.record_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->comp = &body;
  rec->life = body.weak_from_this();
  body.record_ = rec.get();
  impl_->bodies.push_back(std::move(rec));
  impl_->dirty = true;
}

void PhysicsWorld::remove(RigidBody& body) {
  auto* rec = Impl::bodyOf(body);
  if (!rec) return;
  rec->dead = true;
  body.record_ = nullptr;
  impl_->dirty = true;
}

void PhysicsWorld::add(Collider& collider) {
  if (collider.record_) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->comp = &collider;
  rec->life = collider.weak_from_this();
  rec->serial = impl_->nextSerial++;
  collider.record_ = rec.get();
  impl_->colliders.push_back(std::move(rec));
  impl_->dirty = true;
}

void PhysicsWorld::remove(Collider& collider) {
  auto* rec = static_cast<ColliderRec*>(collider.record_);
  if (!rec) return;
  rec->dead = true;
  collider.record_ = nullptr;
  impl_->dirty = true;
}

void PhysicsWorld::addListener(Component& owner, StepListener& listener) {
  removeListener(listener);
  impl_->listeners.push_back({&listener, owner.weak_from_this()});
}

void PhysicsWorld::removeListener(StepListener& listener) {
  auto& l = impl_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](auto& r) { return r.listener == &listener; }),
          l.end());
}

glm::vec3 PhysicsWorld::velocityOf(const RigidBody& b) const {
  auto* rec = Impl::bodyOf(b);
  return rec && rec->body ? toGlm(rec->body->getLinearVelocity()) : glm::vec3(0.f);
}

glm::vec3 PhysicsWorld::angularVelocityOf(const RigidBody& b) const {
  auto* rec = Impl::bodyOf(b);
  return rec && rec->body ? toGlm(rec->body->getAngularVelocity()) : glm::vec3(0.f);
}

void PhysicsWorld::setVelocityOf(RigidBody& b, const glm::vec3& v, bool angular) {
  impl_->syncStructure();
  auto* rec = Impl::bodyOf(b);
  if (!rec || !rec->body || rec->kinematic) return;
  if (angular)
    rec->body->setAngularVelocity(toBt(v));
  else
    rec->body->setLinearVelocity(toBt(v));
  rec->body->activate(true);
}

void PhysicsWorld::push(RigidBody& b, const glm::vec3& amount, bool impulse) {
  Impl& m = *impl_;
  m.syncStructure();
  auto* rec = Impl::bodyOf(b);
  if (!rec || !rec->body || rec->kinematic) return;
  if (impulse)
    rec->body->applyCentralImpulse(toBt(amount));
  else {
    rec->force += toBt(amount);
    if (!rec->pushed) m.pushed.push_back(rec);
    rec->pushed = true;
  }
  rec->body->activate(true);
}

void PhysicsWorld::applyState(RigidBody& b) {
  auto* rec = Impl::bodyOf(b);
  if (rec) impl_->applyBody(*rec);
}

void PhysicsWorld::teleport(RigidBody& b, const glm::vec3&, const glm::quat&) {
  Impl& m = *impl_;
  m.syncStructure();
  auto* rec = Impl::bodyOf(b);
  if (!rec || !rec->body) return;
  glm::vec3 com;
  const btTransform frame = bodyFrame(b, com);
  btRigidBody& body = *rec->body;
  body.setWorldTransform(frame);
  body.setInterpolationWorldTransform(frame);
  rec->motion->setWorldTransform(frame);
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  body.clearForces();
  if (!rec->kinematic) body.activate(true);
  if (rec->inWorld) m.world->updateSingleAabb(&body);
  rec->writtenPos = b.transform().position();
  rec->writtenRot = b.transform().rotation();
  rec->writtenMark.remember(b.object(), false);
  rec->written = true;
  for (WorldCar* c : m.riding)
    if (c->chassis() == rec) c->teleported();
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  for (auto& b : impl_->bodies) {
    if (!b->inWorld) continue;
    ++s.bodies;
    if (b->body->isActive()) ++s.awake;
  }
  for (auto& c : impl_->colliders) {
    if (!c->object) continue;
    if (c->trigger)
      ++s.triggers;
    else
      ++s.statics;
  }
  s.steps = impl_->steps;
  return s;
}

btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() {
  impl_->syncStructure();
  impl_->attachCars();
  return impl_->world.get();
}

}  // namespace engine
