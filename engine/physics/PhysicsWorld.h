// PhysicsWorld: the engine module that runs the scene's physics on Bullet.
//
// The app adds one to the engine (engine.addModule); rigid bodies and colliders find it with
// Engine::module<PhysicsWorld>() and register themselves while they are live. One Bullet world
// per scene: sceneReplaced() drops the old one and the first step or query after it makes a fresh
// one (long-lived objects carry over).
//
// One fixed step (step 2 of the frame, 1/60 s of game time, none while the time scale is 0):
//   1. structure: bodies and colliders that came or went since the last step are built or removed
//   2. scene -> physics: moved static colliders, kinematic bodies and teleported dynamic bodies
//      (static ones only once a frame: scripts move things between frames, never inside step 2;
//      and only those whose chains hold a transform set since the last look, see
//      Transform::takeChangedWatched, so a city that stands still costs nothing here)
//   3. step listeners (cars set their wheel forces), then Bullet steps (`substeps` times)
//   4. physics -> scene: dynamic bodies write their transforms
//   5. trigger entries and new solid contacts go to the scripts of both objects, sorted by the
//      objects' ids, so a run repeats exactly (a solid pair that parted for less than the contact
//      hold is no new contact).
//
// Nothing here includes Bullet; bulletWorld() hands the raw world to the benchmark.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class RigidBody;

struct RayHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;  // from the start of the cast
  Collider* collider = nullptr;
};

// What a query may hit. Triggers are never hit.
enum class QueryScope { solids, staticOnly };

// Work that has to happen just before each fixed step (a car sets its wheel forces here).
class StepListener {
 public:
  virtual ~StepListener() = default;
  virtual void beforeStep(double dt) = 0;
};

class PhysicsWorld : public EngineModule {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of the engine a component lives in; null without one. Remembered after the first
  // look (until the world is destroyed), as the car and its camera ask every frame.
  static PhysicsWorld* of(const Component& c);

  void fixedStep(double dt) override;
  void sceneReplaced() override;

  void setGravity(const glm::vec3& g);
  glm::vec3 gravity() const;
  // Bullet steps per fixed step; more is steadier for fast cars and costs more.
  void setSubsteps(int n);
  int substeps() const;
  // How long two solids may part and still be one touch, told once (default 0.3 s): a car
  // scraping past a post loses and finds its contact points every few steps. 0 ends a touch at
  // the first step without a point, as Bullet sees it. Trigger entries do not wait.
  void setContactHold(double seconds);
  double contactHold() const;

  // The first solid the segment from -> to meets. Builds pending bodies first.
  std::optional<RayHit> raycast(const glm::vec3& from, const glm::vec3& to,
                                QueryScope scope = QueryScope::solids);
  // A sphere of `radius` swept from -> to; the hit's distance is how far its centre got.
  std::optional<RayHit> sphereCast(const glm::vec3& from, const glm::vec3& to, float radius,
                                   QueryScope scope = QueryScope::solids);

  // Whether anything that moves comes within `margin` metres of the body's bounding box: another
  // body (dynamic or kinematic) or a static collider the scene has moved since it was built (a
  // walking pedestrian). Bounding boxes only. False for a body not in the world yet.
  bool moverNear(const RigidBody& self, float margin);

  // Registration, called by the components themselves on enable / disable.
  void add(RigidBody& body);
  void remove(RigidBody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  void addListener(Component& owner, StepListener& listener);
  void removeListener(StepListener& listener);

  // What a RigidBody asks of its Bullet body (see RigidBody.h).
  glm::vec3 velocityOf(const RigidBody& b) const;
  glm::vec3 angularVelocityOf(const RigidBody& b) const;
  void setVelocityOf(RigidBody& b, const glm::vec3& v, bool angular);
  void push(RigidBody& b, const glm::vec3& amount, bool impulse);
  void applyState(RigidBody& b);  // kinematic flag, mass, gravity, drag, at once
  void teleport(RigidBody& b, const glm::vec3& position, const glm::quat& rotation);

  struct Stats {
    int bodies = 0;   // rigid bodies in the world
    int awake = 0;    // of those, the ones Bullet has not put to sleep
    int statics = 0;  // static solid colliders
    int triggers = 0;
    long long steps = 0;
  };
  Stats stats() const;

  // The Bullet world itself, for measuring it alone. Builds pending bodies first.
  btDiscreteDynamicsWorld* bulletWorld();

  struct Impl;  // engine/physics/WorldImpl.h, for the physics library's own files
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Registers RigidBody and Collider with the type registry.
void registerPhysicsTypes();

}  // namespace engine
