// The scene of the physics comparisons (physics_compare.cpp, contacts_compare.cpp): a car driving
// round a clearing among 500 static boxes, optionally with piles of dynamic crates beside it.
//
// Each comparison builds two of these, one per side, so neither side's steps disturb what the
// other sees. Side A runs whole engine frames (Engine::runFrame: the physics step with its scene
// syncing, the car's controls and wheels, contact delivery to scripts, the scripts' frame). Side
// B steps the Bullet world of its own copy directly, nothing of ours around it, and drives the
// car's Bullet vehicle itself with the same rule as A's driver (throttle below 30 km/h, the
// steering held), so on both sides the car keeps going round: a body left alone falls asleep and
// would make Bullet look cheaper than the game's world ever is.
#pragma once

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/core/Type.h"
#include "engine/input/Input.h"
#include "engine/physics/CarPhysics.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"

namespace bench {

// Counts the contacts its object is told of, as the game's crate and car handlers listen.
class ContactCounter : public engine::Script {
  TAXI_COMPONENT(ContactCounter)

 public:
  int contacts = 0;
  void onContact(const engine::Contact&) override { ++contacts; }
};

// Defined here: each bench program is one file that includes this header.
TAXI_DESCRIBE(ContactCounter) { d.field("contacts", &ContactCounter::contacts); }

constexpr int kBoxes = 500;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kCruiseKmh = 30.f;

struct PhysicsScene {
  struct Options {
    int substeps = 2;
    bool withPhysics = true;
    int crates = 0;       // dynamic 1 m crates in piles two high, beside the box field
    int listenEvery = 8;  // every n-th crate carries a ContactCounter
  };

  explicit PhysicsScene(Options o) : options(o) {
    physics.setSubsteps(o.substeps);
    if (o.withPhysics) engine.addModule(&physics);
    engine.openScene("Bench");
    auto& ground = engine.createObject("Ground");
    ground.transform().setLocalPosition({0.f, -0.5f, 0.f});
    ground.addComponent<engine::Collider>().size = {1000.f, 1.f, 1000.f};
    // A block of houses on an 8 m grid, with a clearing in the middle for the car.
    int placed = 0;
    for (int i = 0; placed < kBoxes; ++i) {
      const int gx = i % 30 - 15, gz = i / 30 - 15;
      if (std::abs(gx) < 4 && std::abs(gz) < 4) continue;
      auto& box = engine.createObject("Box" + std::to_string(placed++));
      box.transform().setLocalPosition({gx * 8.f, 1.5f, gz * 8.f});
      box.addComponent<engine::Collider>().size = {4.f, 3.f, 4.f};
    }
    // Crates beyond the last row of houses: rows of ten side by side, two layers, each row's
    // crates touching their neighbours, the ground or the crate below.
    for (int i = 0; i < o.crates; ++i) {
      const int layer = (i / 10) % 2, row = i / 20, col = i % 10;
      auto& crate = engine.createObject("Crate" + std::to_string(i));
      crate.transform().setLocalPosition(
          {-40.f + col * 1.0f, 0.5f + layer * 1.0f, 40.f + row * 2.5f});
      crate.addComponent<engine::Collider>().size = {1.f, 1.f, 1.f};
      crate.addComponent<engine::RigidBody>().mass = 20.f;
      if (o.listenEvery > 0 && i % o.listenEvery == 0) crate.addComponent<ContactCounter>();
    }
    auto& car = engine.createObject("Car");
    car.transform().setLocalPosition({-14.f, 0.3f, 0.f});
    auto& body = car.addComponent<engine::RigidBody>();
    body.mass = 1200.f;
    body.centerOfMass = {0.f, 0.3f, 0.f};
    auto& shell = car.addComponent<engine::Collider>();
    shell.size = {1.8f, 0.8f, 4.2f};
    shell.center = {0.f, 0.9f, 0.f};
    car.addComponent<ContactCounter>();
    controller = &car.addComponent<engine::CarController>();
    engine.playScene();
    for (int i = 0; i < 240; ++i) frame();
    if (o.withPhysics) {
      bullet = physics.bulletWorld();
      vehicle = controller->physics()->bulletVehicle();
    }
  }
  ~PhysicsScene() { engine.removeModule(&physics); }

  // Side A: one engine frame, the driver keeping the car round the clearing at about 30 km/h.
  void frame() {
    controller->setDriverInput(controller->speedKmh() < kCruiseKmh ? 0.6f : 0.f, 0.35f, 0.f);
    engine.runFrame(kFrame);
  }

  // Side B: the same frame's Bullet steps alone, the vehicle driven by the same rule.
  void bulletFrame() {
    const float force = std::abs(vehicle->getCurrentSpeedKmHour()) < kCruiseKmh ? 2100.f : 0.f;
    for (int w = 0; w < vehicle->getNumWheels(); ++w)
      vehicle->applyEngineForce(w >= 2 ? force : 0.f, w);  // rear-wheel drive, as the car's
    const btScalar step = static_cast<btScalar>(kFrame / options.substeps);
    for (int i = 0; i < options.substeps; ++i) bullet->stepSimulation(step, 0);
  }

  float speedKmh() const { return controller->speedKmh(); }
  // Bodies Bullet has awake on side B (the car always is); side A's are in physics.stats().
  int bulletAwake() const {
    int n = 0;
    for (int i = 0; i < bullet->getNumCollisionObjects(); ++i)
      if (auto* rb = btRigidBody::upcast(bullet->getCollisionObjectArray()[i]))
        n += rb->getInvMass() > 0 && rb->isActive() ? 1 : 0;
    return n;
  }
  float bulletSpeedKmh() const { return std::abs(vehicle->getCurrentSpeedKmHour()); }

  Options options;
  engine::Input input;
  engine::Engine engine{engine::EngineServices{nullptr, nullptr, nullptr, &input}};
  engine::PhysicsWorld physics{engine};
  engine::CarController* controller = nullptr;
  btDiscreteDynamicsWorld* bullet = nullptr;
  btRaycastVehicle* vehicle = nullptr;
};

}  // namespace bench
