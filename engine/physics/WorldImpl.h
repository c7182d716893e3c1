// The Bullet side of PhysicsWorld: what the world keeps for each body, collider and car.
// Private to engine/physics (the only place that includes Bullet).
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/CarPhysics.h"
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

// What a Bullet collision object's user index says its user pointer is.
constexpr int kOwnerCollider = 1;
constexpr int kOwnerBody = 2;

struct BodyRec;

struct ColliderRec {
  Collider* comp = nullptr;
  std::weak_ptr<Component> life;
  uint64_t serial = 0;
  bool dead = false;
  bool built = false;
  BodyRec* body = nullptr;  // the body that moves it, or null for a static collider
  bool trigger = false;     // as built
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // statics and triggers; solids of a body are
                                              // children of the body's compound instead
  glm::mat4 placed{0.f};                      // the world matrix the object was last placed from
  glm::vec3 scale{1.f};                       // the object's world scale the shape was built with
  // The local transforms from the object up to the top as they were when it was last placed:
  // comparing them is far cheaper than working out world matrices for a city of statics.
  struct Link {
    const SceneObject* object;
    const Transform* transform;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };
  std::vector<Link> chain;
  bool moved() const;
  void remember();
};

struct BodyRec {
  RigidBody* comp = nullptr;
  std::weak_ptr<Component> life;
  bool dead = false;
  bool rebuild = true;
  std::vector<ColliderRec*> solids;  // compound children, in order
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // for a body with no solid collider left
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;
  // What was last applied to Bullet.
  bool kinematic = false;
  float mass = 0.f;
  bool gravity = true;
  float drag = -1.f, angularDrag = -1.f;
  glm::vec3 com{0.f};
  // The pose this world last wrote into the transform (read back), to spot teleports.
  glm::vec3 writtenPos{0.f};
  glm::quat writtenRot{1.f, 0.f, 0.f, 0.f};
  bool written = false;
  // Forces asked for since the last step, applied to each of its Bullet steps (Bullet forgets
  // forces after every one).
  btVector3 force{0, 0, 0};
};

struct VehicleRec {
  CarPhysics* owner = nullptr;
  BodyRec* body = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::unique_ptr<btActionInterface> antiRoll;  // runs after the vehicle, inside each step
  bool acting = false;  // in the world's actions (not while the chassis is kinematic)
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
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btVector3 gravity{0, -9.81f, 0};
  int substeps = 2;

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<VehicleRec>> vehicles;
  std::vector<CarPhysics*> cars;  // every car handle, attached or waiting for its body
  std::vector<ListenerRec> listeners;
  bool dirty = false;
  uint64_t nextSerial = 1;
  uint64_t syncedFrame = ~0ull;
  long long steps = 0;

  ContactTracker contacts;  // the touches of the last step (Contacts.cpp)

  void createWorld();
  void destroyWorld();
  void syncStructure();
  void syncFromScene(bool statics);
  void applyBody(BodyRec& b);
  void writeBack();
  void attachCars();
  void detachCarsOf(BodyRec* b);
  ColliderRec* colliderOf(const btCollisionObject* o, int childIndex) const;
};

// Pose helpers shared by the physics files.
btTransform toBt(const glm::vec3& p, const glm::quat& q);
glm::vec3 toGlm(const btVector3& v);
glm::quat toGlm(const btQuaternion& q);
btVector3 toBt(const glm::vec3& v);

}  // namespace engine
