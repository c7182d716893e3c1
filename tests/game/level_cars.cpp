// The six garage cars' models as the game loads them: each car names a model that is there and
// reads, a different one for each car; its wheels sit where its physics wheels are, the size the
// physics gives them, in the model file too; its body stands within its collider's footprint and
// above the road; and each stays a low-poly model.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/vehicle/CarController.h"
#include "tests/game/GameWorld.h"

namespace {

using engine::MeshRenderer;
using engine::SceneObject;
using gametest::GameWorld;

TEST(CarModels, EachCarsModelLoadsAndFitsItsPhysics) {
  GameWorld w;
  std::set<std::string> models;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "car" + std::to_string(i);
    SCOPED_TRACE(name);
    const auto desc = engine::loadSceneFile(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/cars" /
                                            (name + ".json"));
    auto roots = engine::instantiateScene(*w.engine, desc);
    SceneObject& car = *roots.at(0);
    auto* controller = car.getComponent<engine::CarController>();
    auto* collider = car.getComponent<engine::Collider>();
    ASSERT_TRUE(controller && collider);
    SceneObject* body = car.find("Body");
    ASSERT_NE(body, nullptr);
    auto* paint = body->getComponent<MeshRenderer>();
    ASSERT_TRUE(paint && paint->modelMesh());
    models.insert(paint->model);
    const auto& model = *paint->modelData();
    EXPECT_LT(model.triangleCount(), 2500u);
    EXPECT_GT(paint->modelMesh()->triangleCount(), 200u);

    // The wheels: the object the controller turns, its mesh on its hub, the physics' radius.
    const auto& wheels = controller->wheelPositions.items();
    ASSERT_EQ(wheels.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      SceneObject* wheel = controller->wheelObjects.items().at(k).raw();
      ASSERT_NE(wheel, nullptr);
      auto* tyre = wheel->getComponent<MeshRenderer>();
      ASSERT_TRUE(tyre && tyre->modelMesh()) << k;
      EXPECT_EQ(tyre->modelData(), paint->modelData());
      const glm::vec3 at = wheel->transform().localPosition();
      EXPECT_LT(glm::length(at - wheels[k]), 1e-3f) << k;
      const auto& mesh = *tyre->modelMesh();
      const glm::vec3 centre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
      EXPECT_LT(glm::length(centre), 0.01f) << k;
      const float radius = (mesh.boundsMax.y - mesh.boundsMin.y) * 0.5f;
      EXPECT_NEAR(radius, controller->wheelRadius, 0.01f) << k;
      // The model file's own wheel is in the same place (a model made for another car is not).
      const engine::ModelPart* part = model.part("Wheel" + std::to_string(k));
      ASSERT_NE(part, nullptr);
      EXPECT_LT(glm::length(glm::vec3(part->place[3]) - wheels[k]), 1e-3f) << k;
    }
    // Front wheels ahead (+Z), left ones on the left (-X): the model is not turned round.
    EXPECT_GT(wheels[0].z, 0.f);
    EXPECT_LT(wheels[0].x, 0.f);

    // The body keeps to the collider's footprint (bumpers and mirrors a little proud of it) and
    // to the road's side of the ground.
    const auto& mesh = *paint->modelMesh();
    const glm::vec3 half = collider->size * 0.5f;
    EXPECT_LT(mesh.boundsMax.x, half.x + 0.2f);
    EXPECT_GT(mesh.boundsMin.x, -half.x - 0.2f);
    EXPECT_LT(mesh.boundsMax.z, half.z + 0.15f);
    EXPECT_GT(mesh.boundsMin.z, -half.z - 0.15f);
    EXPECT_GT(mesh.boundsMin.y, -controller->wheelRadius);
    EXPECT_LT(mesh.boundsMax.y, collider->center.y + half.y + 0.35f);
    // The lamps CarLights drives are the model's own.
    for (const char* lamp : {"HeadLights", "TailLights"}) {
      SceneObject* o = car.find(lamp);
      ASSERT_TRUE(o && o->getComponent<MeshRenderer>()->modelMesh()) << lamp;
    }
  }
  EXPECT_EQ(models.size(), 6u);
}

}  // namespace
