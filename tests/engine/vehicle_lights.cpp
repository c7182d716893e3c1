// A car's lamps (CarLights): the brake lights light while the car brakes, by the brake or by
// reverse held while it rolls forwards, and go out again; the headlights come on, with their pools
// of light on the road, when the scene's light falls below the car's threshold, whether the sun
// dims, goes out or the ambient light alone is dark.
#include <gtest/gtest.h>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/SceneTypes.h"
#include "engine/vehicle/Vehicle.h"
#include "physics_support.h"

namespace {

using engine::CarController;
using engine::CarLights;
using engine::Collider;
using engine::MeshRenderer;
using engine::RigidBody;
using engine::SceneObject;

class LightsRig : public phystest::PhysicsRig {
 public:
  LightsRig() {
    engine::registerVehicleTypes();
    engine::registerSceneTypes();
    box("Ground", {0.f, -0.5f, 0.f}, {400.f, 1.f, 400.f});
    auto& sky = engine.createObject("Sun");
    sun = &sky.addComponent<engine::DirectionalLight>();
    lighting = &sky.addComponent<engine::SceneLighting>();
    car = &engine.createObject("Car");
    car->transform().setLocalPosition({0.f, 0.6f, 0.f});
    auto& body = car->addComponent<RigidBody>();
    body.mass = 1200.f;
    auto& shell = car->addComponent<Collider>();
    shell.size = {1.8f, 0.8f, 4.2f};
    shell.center = {0.f, 0.9f, 0.f};
    controller = &car->addComponent<CarController>();
    controller->playerControlled = false;
    auto lamp = [&](const char* name) {
      auto& o = engine.createObject(name, car);
      o.addComponent<MeshRenderer>();
      return &o;
    };
    tail = lamp("TailLights");
    head = lamp("HeadLights");
    beams = lamp("Beams");
    beams->setActiveFlag(false);
    lights = &car->addComponent<CarLights>();
    lights->tailLights = tail->shared_from_this();
    lights->headLights = head->shared_from_this();
    lights->beams = beams->shared_from_this();
    engine.playScene();
    frames(30);
  }
  const engine::Color& tailColour() const { return tail->getComponent<MeshRenderer>()->color; }
  float headGlow() const { return head->getComponent<MeshRenderer>()->emission; }

  SceneObject *car = nullptr, *tail = nullptr, *head = nullptr, *beams = nullptr;
  CarController* controller = nullptr;
  CarLights* lights = nullptr;
  engine::DirectionalLight* sun = nullptr;
  engine::SceneLighting* lighting = nullptr;
};

bool sameColour(const engine::Color& a, const engine::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(CarLights, BrakeLightsLightWhileBrakingAndOnlyThen) {
  LightsRig r;
  EXPECT_FALSE(r.lights->braking());
  EXPECT_TRUE(sameColour(r.tailColour(), r.lights->tailColor));
  // Gathering speed: no brake lights.
  r.controller->setDriverInput(1.f, 0.f, 0.f);
  r.frames(90);
  ASSERT_GT(r.controller->forwardSpeedKmh(), 10.f);
  EXPECT_FALSE(r.lights->braking());
  EXPECT_TRUE(sameColour(r.tailColour(), r.lights->tailColor));
  // The brake.
  r.controller->setDriverInput(0.f, 0.f, 1.f);
  r.frames(5);
  EXPECT_TRUE(r.lights->braking());
  EXPECT_TRUE(sameColour(r.tailColour(), r.lights->brakeColor));
  EXPECT_FLOAT_EQ(r.tail->getComponent<MeshRenderer>()->emission, r.lights->brakeEmission);
  // Coasting: off again.
  r.controller->setDriverInput(1.f, 0.f, 0.f);
  r.frames(60);
  r.controller->setDriverInput(0.f, 0.f, 0.f);
  r.frames(3);
  EXPECT_FALSE(r.lights->braking());
  EXPECT_TRUE(sameColour(r.tailColour(), r.lights->tailColor));
  // Reverse held while rolling forwards brakes, and lights them.
  r.controller->setDriverInput(-1.f, 0.f, 0.f);
  r.frames(3);
  ASSERT_GT(r.controller->forwardSpeedKmh(), 1.f);
  EXPECT_TRUE(r.lights->braking());
  EXPECT_TRUE(sameColour(r.tailColour(), r.lights->brakeColor));
}

TEST(CarLights, HeadlightsShineWhenTheSceneIsDark) {
  LightsRig r;
  // Broad daylight.
  EXPECT_FALSE(r.lights->headlightsOn());
  EXPECT_FALSE(r.beams->activeSelf());
  EXPECT_FLOAT_EQ(r.headGlow(), r.lights->headOffEmission);
  struct Case {
    const char* what;
    float sun;
    engine::Color ambient;
    bool dark;
  };
  const std::vector<Case> cases = {
      {"night: the sun dimmed, the ambient dark", 0.1f, {0.1f, 0.1f, 0.15f, 1.f}, true},
      {"the sun dimmed under the default ambient", 0.2f, {0.42f, 0.45f, 0.5f, 1.f}, true},
      {"dusk, still light enough", 0.6f, {0.42f, 0.45f, 0.5f, 1.f}, false},
      {"day again", 1.f, {0.42f, 0.45f, 0.5f, 1.f}, false},
      {"no sun and a dark ambient", 0.f, {0.05f, 0.05f, 0.08f, 1.f}, true},
  };
  for (const Case& c : cases) {
    r.sun->intensity = c.sun;
    r.lighting->ambientColor = c.ambient;
    r.frames(1);
    EXPECT_EQ(r.lights->headlightsOn(), c.dark) << c.what;
    EXPECT_EQ(r.beams->activeSelf(), c.dark) << c.what;
    EXPECT_FLOAT_EQ(r.headGlow(), c.dark ? r.lights->headOnEmission : r.lights->headOffEmission)
        << c.what;
  }
  // The sun's object switched off leaves the ambient alone to light the scene.
  r.sun->intensity = 1.f;
  r.lighting->ambientColor = {0.1f, 0.1f, 0.1f, 1.f};
  r.frames(1);
  EXPECT_FALSE(r.lights->headlightsOn());
  r.sun->setEnabled(false);
  r.frames(1);
  EXPECT_TRUE(r.lights->headlightsOn());
}

}  // namespace
