// The Bullet side of PhysicsWorld: what the world keeps for each body and collider, how it sees
// a car (WorldCar), and the helpers its files share. Private to engine/physics (the only place
// that includes Bullet): PhysicsWorld.cpp owns Impl; Contacts.cpp, Shapes.cpp, CarPhysics.cpp and
// SphereSweep.cpp read it.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

// Collision groups. Bodies (dynamic or kinematic) meet everything; statics meet bodies only;
// triggers meet nothing in the broadphase and are tested on their own after each step.
constexpr int kGroupBody = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupTrigger = 1 << 6;
constexpr int kMaskBody = btBroadphaseProxy::AllFilter;
constexpr int kMaskStatic = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

// How far a static collider that moves (a walking pedestrian) keeps the broadphase's box for it
// beyond its shape's own, on every side, so that the broadphase moves that box only when the shape
// leaves it: at walking pace about once in twenty frames rather than every other one.
constexpr float kMovedStaticPad = 0.5f;
// How far ahead of a moving body its broadphase box reaches, as a share of its half size.
constexpr float kMovingBoxAhead = 0.25f;
// How many passes of Bullet's re-balancing of its tree of still boxes the world adds for each
// static it gave a box, once the broadphase has filed them all among the still ones (see
// PhysicsWorld::Impl::balanceStillTree).
constexpr int kBalancePasses = 4;

// What a Bullet collision object's user index says its user pointer is.
constexpr int kOwnerCollider = 1;
constexpr int kOwnerBody = 2;

struct BodyRec;

// What an object's chain of transforms (the object and its ancestors up to the top) looked like
// when the world last read it: each link's object and change count. Counts compare in a few
// cycles where poses would not, and a chain whose counts all stand still has the same world pose.
// A watching mark also watches each transform of the chain (Transform::watch), so that only the
// chains of the watched transforms that changed (Transform::takeChangedWatched) need looking at.
struct ChainMark {
  struct Link {
    const SceneObject* object;
    uint32_t changes;
  };
  std::vector<Link> links;  // from the object up; reused, so re-marking costs no allocation
  // Whether any transform of o's chain changed, or the chain itself (a parent taken away or
  // swapped), since remember(o).
  bool changed(const SceneObject& o) const;
  void remember(const SceneObject& o, bool watch);
};

struct ColliderRec {
  Collider* comp = nullptr;
  std::weak_ptr<Component> life;
  uint64_t serial = 0;
  bool dead = false;
  bool built = false;
  BodyRec* body = nullptr;  // the body that moves it, or null for a static collider
  bool trigger = false;     // as built
  // A static that the scene has moved since it was built (a walking pedestrian): something that
  // moves, as a body does, for PhysicsWorld::moverNear.
  bool moves = false;
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // statics and triggers; solids of a body are
                                              // children of the body's compound instead
  glm::mat4 placed{0.f};                      // the world matrix the object was last placed from
  glm::vec3 scale{1.f};                       // the object's world scale the shape was built with
  // Its chain as it was when it was last placed: a city of statics is then checked by change
  // counts, not world matrices, and only when a transform of its chain was listed as changed.
  // Statics watch their chains; a trigger carried by a body does not (the body's write-back
  // would otherwise count as a change every step) and is checked every step instead.
  ChainMark mark;
  // A box shape's reach from its centre along the world axes when turned by reachBasis, as its
  // getAabb last gave it for a moved static (valid while reachShape is the shape): a walker that
  // only moved has the same, about its new centre.
  const btCollisionShape* reachShape = nullptr;
  btMatrix3x3 reachBasis;
  btVector3 reach;
  bool moved() const { return mark.changed(comp->object()); }
  void remember() { mark.remember(comp->object(), body == nullptr); }
};

struct BodyRec {
  // What every step reads of every body, sleeping or not, comes first: a sleeping crate's record
  // then costs two cache lines. (The Bullet body stays after its shape and motion state, so that
  // it goes first.)
  RigidBody* comp = nullptr;
  std::weak_ptr<Component> life;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // for a body with no solid collider left
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  bool dead = false;
  bool rebuild = true;
  bool inWorld = false;
  // What was last applied to Bullet.
  bool kinematic = false;
  float mass = 0.f;
  bool gravity = true;
  float drag = -1.f, angularDrag = -1.f;
  bool written = false;  // the pose below was written (or read) at least once
  // The transforms of writtenMark's chain and their counts, with the tree's version then (up to
  // kQuick links, else quickLinks is -1): while the tree stands still the chain's objects are the
  // same, so a sleeping body's check reads its transforms' counts only, not its objects.
  static constexpr int kQuick = 3;
  int quickLinks = -1;
  uint32_t quickChanges[kQuick] = {};
  uint64_t quickTree = 0;
  const Transform* quickTransforms[kQuick] = {};
  std::vector<ColliderRec*> solids;  // compound children, in order
  glm::vec3 com{0.f};
  // The pose this world last wrote into the transform (read back), to spot teleports, and the
  // chain as it was then: while it stands still nobody else moved the body.
  glm::vec3 writtenPos{0.f};
  glm::quat writtenRot{1.f, 0.f, 0.f, 0.f};
  ChainMark writtenMark;
  // Forces asked for since the last step, applied to each of its Bullet steps (Bullet forgets
  // forces after every one).
  btVector3 force{0, 0, 0};
  bool pushed = false;  // in the world's `pushed` list
};

// A car riding on one of the world's bodies, as the world's step sees it. CarPhysics.cpp
// implements it (the wheels are the car's business); the world only says when. It keeps the
// attached cars in the order they attached, so every step treats them alike and a run repeats.
class WorldCar {
 public:
  virtual ~WorldCar() = default;
  // Before a step: joins Bullet once its chassis body is built. True if it joined just now.
  virtual bool attach() = 0;
  // The body it rides on while attached, else null.
  virtual const BodyRec* chassis() const = 0;
  // Sets its wheels' forces for this fixed step's Bullet steps, each `substep` seconds long, and
  // keeps the wheels out of those steps while the chassis is kinematic.
  virtual void beforeSubsteps(double substep) = 0;
  // Its chassis was teleported: the springs start again from rest.
  virtual void teleported() = 0;
  // Leaves Bullet (its body or the whole Bullet world goes) and waits to attach again.
  virtual void detach() = 0;
  // The PhysicsWorld itself goes: the car leaves it for good.
  virtual void forgetWorld() = 0;
};

struct ListenerRec {
  StepListener* listener = nullptr;
  std::weak_ptr<Component> life;
};

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e) : engine(e) {}
  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btVector3 gravity{0, -9.81f, 0};
  int substeps = 2;
  double contactHold = 0.3;  // seconds (PhysicsWorld::setContactHold)

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  // Built colliders with a Bullet object of their own, by kind, refreshed whenever the structure
  // changes: statics and triggers without a body (placed by the scene), triggers carried by a
  // body (placed by it), every trigger (tested after each step).
  std::vector<ColliderRec*> placedStatics;
  std::vector<ColliderRec*> carriedTriggers;
  std::vector<ColliderRec*> triggers;
  std::vector<BodyRec*> pushed;  // bodies with a force for this step, so others cost nothing
  uint64_t seenTree = 0;         // the engine's tree version then
  std::vector<Transform*> changedWatched;  // reused: the watched transforms a step takes
  // The placed statics by each object of their chains, built when every static was last looked
  // at (after a change of the tree or of placedStatics); a changed watched transform finds the
  // statics it carries here.
  std::unordered_map<const SceneObject*, std::vector<ColliderRec*>> staticsByLink;
  bool lookAtAllStatics = true;           // placedStatics changed: every static is looked at once
  std::vector<ListenerRec> listenersNow;  // the step's copy of `listeners`, kept for its memory
  btSphereShape querySphere{0.5f};        // the sphere casts' shape, sized for each cast
  std::vector<const btDbvtNode*> sweepStack;  // sweepStatics' walk of the broadphase, reused
  std::vector<WorldCar*> cars;    // every car, attached or waiting for its body, as they came
  std::vector<WorldCar*> riding;  // the attached ones, in the order they attached
  std::vector<ListenerRec> listeners;
  bool dirty = false;
  uint64_t structure = 0;  // counts the structure's changes (what colliderOf answers may change)
  uint64_t nextSerial = 1;
  uint64_t syncedFrame = ~0ull;
  long long steps = 0;
  long long bulletSteps = 0;  // stepSimulation calls made by fixedStep
  // Statics given a broadphase box since the tree of still boxes was last re-balanced, and the
  // Bullet step after which the broadphase has filed the last of them among its still boxes.
  int unbalanced = 0;
  long long filedAfter = 0;

  ContactTracker contacts;  // the touches of the last step (Contacts.cpp)

  void createWorld();
  void destroyWorld();
  void syncStructure();
  // Its steps, in order.
  void unbuild(ColliderRec& c);
  void dropGone();
  void buildColliders();
  void addStandalone(ColliderRec& c, const Collider& col, const glm::mat4& m);
  void rebuildBodies();
  void sortPlaced();
  void syncFromScene(bool statics);
  void place(ColliderRec& c, const glm::mat4& world);
  void fitMovedStatic(ColliderRec& c);
  void balanceStillTree();
  void applyBody(BodyRec& b);
  void writeBack();
  void attachCars();
  void detachCarsOf(const BodyRec* b);
  // The collider a Bullet object (a compound's child `childIndex`, or -1) stands for, or null.
  ColliderRec* colliderOf(const btCollisionObject* o, int childIndex) const;

  // What a car (CarPhysics.cpp) uses, besides `world` for its actions and rays.
  void addCar(WorldCar& car);
  void removeCar(WorldCar& car);  // out of both lists; the car has left Bullet itself first
  static BodyRec* bodyOf(const RigidBody& b);  // the world's record of a registered body
};

// Pose helpers shared by the physics files.
btTransform toBt(const glm::vec3& p, const glm::quat& q);
glm::vec3 toGlm(const btVector3& v);
glm::quat toGlm(const btQuaternion& q);
btVector3 toBt(const glm::vec3& v);
glm::vec3 lossyScale(const glm::mat4& m);  // the length of each axis of a world matrix

// Bullet's default ray against a convex shape loses centimetres on a big box (a city's ground),
// which is enough to sink a car's wheels; the GJK cast stays exact. For every ray query.
constexpr unsigned kPreciseRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
// Whether a query may hit what a broadphase proxy holds: triggers and bodies without any solid
// never count.
bool queryWants(const btBroadphaseProxy* proxy, QueryScope scope);

// A query's closest hit, as far as `scope` lets it see, with the triangle it hit (-1 for none):
// the same for Bullet's ray (RayCallback) and sweep (SweepCallback) result callbacks.
template <class Closest, class Local>
struct ScopedClosest : Closest {
  ScopedClosest(const btVector3& a, const btVector3& b, QueryScope s) : Closest(a, b), scope(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return queryWants(proxy, scope); }
  btScalar addSingleResult(Local& r, bool normalInWorld) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return Closest::addSingleResult(r, normalInWorld);
  }
  QueryScope scope;
  int child = -1;
};

using SweepCallback = ScopedClosest<btCollisionWorld::ClosestConvexResultCallback,
                                    btCollisionWorld::LocalConvexResult>;

// Rays ask for Bullet's exact convex ray test (kPreciseRays).
struct RayCallback
    : ScopedClosest<btCollisionWorld::ClosestRayResultCallback, btCollisionWorld::LocalRayResult> {
  RayCallback(const btVector3& a, const btVector3& b, QueryScope s) : ScopedClosest(a, b, s) {
    m_flags |= kPreciseRays;
  }
};

// The sphere swept from -> to against the world's static solids (cb's scope: staticOnly), with
// the hit Bullet's convexSweepTest gives for the same sweep, for less (SphereSweep.cpp).
void sweepStatics(PhysicsWorld::Impl& m, const btSphereShape& sphere, const btTransform& from,
                  const btTransform& to, SweepCallback& cb);

}  // namespace engine
