/*
 * Holds one car at part throttle and part right steer on flat ground and prints its motion for
 * reading; no expectation checks the numbers.
 */
#include <gtest/gtest.h>
#include "engine/vehicle/Vehicle.h"
#include "engine/physics/CarPhysics.h"
#include "physics_support.h"
using namespace engine;
TEST(Dbg, Bench) {
  phystest::PhysicsRig r;
  auto& ground = r.engine.createObject("Ground");
  // Half the 1 m thickness down, so the top face lies at y = 0.
  ground.transform().localPosition = {0.f, -0.5f, 0.f};
  ground.addComponent<engine::Collider>().size = {1000.f, 1.f, 1000.f};
  auto& car = r.engine.createObject("Car");
  car.transform().localPosition = {0.f, 0.3f, 0.f};
  auto& body = car.addComponent<engine::RigidBody>();
  body.mass = 1200.f; body.centerOfMass = {0.f, 0.3f, 0.f};
  auto& shell = car.addComponent<engine::Collider>(); shell.size = {1.8f, 0.8f, 4.2f}; shell.center = {0.f, 0.9f, 0.f};
  auto* c = &car.addComponent<engine::CarController>();
  r.engine.playScene();
  // Set once: the override stays in force for every later frame.
  c->setDriverInput(0.4f, 0.35f, 0.f);
  // Prints ten lines, at i = 0, 60 and so on to 540, the first after one frame.
  for (int i = 0; i < 600; ++i) { r.frames(1); if (i%60==0) printf("v=%.1f pos=%.1f %.1f %.1f g=%d\n", c->speedKmh(), car.transform().position().x, car.transform().position().y, car.transform().position().z, c->physics()->wheel(0).grounded); }
}
