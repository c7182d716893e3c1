// The renderer's geometry: the built-in shapes (size, and every triangle facing out, since back
// faces are culled), meshes given as data, and the camera's view (the screen's right is +X, not a
// mirror image of the world).
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"

namespace {

using engine::MeshData;
using engine::MeshDetail;
using engine::MeshKind;

TEST(BuiltinMeshes, HaveTheirSizesAndEveryTriangleFacesOut) {
  struct Case {
    MeshKind kind;
    const char* name;
    glm::vec3 min, max;
  };
  for (const Case& c :
       {Case{MeshKind::box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        Case{MeshKind::sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        Case{MeshKind::cylinder, "cylinder", {-0.5f, -1.f, -0.5f}, {0.5f, 1.f, 0.5f}},
        Case{MeshKind::capsule, "capsule", {-0.5f, -1.f, -0.5f}, {0.5f, 1.f, 0.5f}},
        Case{MeshKind::plane, "plane", {-5.f, 0.f, -5.f}, {5.f, 0.f, 5.f}}})
    for (MeshDetail detail : {MeshDetail::full, MeshDetail::low}) {
      SCOPED_TRACE(std::string(c.name) + (detail == MeshDetail::low ? " low" : " full"));
      const MeshData& m = engine::builtinMesh(c.kind, detail);
      ASSERT_GT(m.triangleCount(), 0u);
      ASSERT_EQ(m.indices.size() % 3, 0u);
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(m.boundsMin[axis], c.min[axis], 1e-3f);
        EXPECT_NEAR(m.boundsMax[axis], c.max[axis], 1e-3f);
      }
      // Front faces run counter-clockwise on the left-handed screen: the right-handed cross product
      // of a front triangle points into the shape, away from where its normals point.
      int wrong = 0;
      for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& d = m.vertices[m.indices[i + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
        if (glm::length(n) < 1e-9f) continue;  // the poles of a sphere
        const glm::vec3 centroid = (a.position + b.position + d.position) / 3.f;
        const glm::vec3 outward = c.kind == MeshKind::plane ? glm::vec3(0, 1, 0) : centroid;
        if (glm::dot(n, outward) >= 0.f) ++wrong;
        if (glm::dot(a.normal, outward) <= 0.f && c.kind != MeshKind::plane) ++wrong;
      }
      EXPECT_EQ(wrong, 0);
    }
}

// The low cut is what makes a crowd cheap to draw: a round shape at a fraction of the triangles,
// the same shape and size (checked above); the flat shapes have nothing to lose.
TEST(BuiltinMeshes, TheLowCutOfARoundShapeHasAFractionOfItsTriangles) {
  for (MeshKind kind : {MeshKind::sphere, MeshKind::cylinder, MeshKind::capsule}) {
    const std::size_t full = engine::builtinMesh(kind).triangleCount();
    const std::size_t low = engine::builtinMesh(kind, MeshDetail::low).triangleCount();
    EXPECT_LE(low * 2, full) << static_cast<int>(kind);
  }
  EXPECT_LE(engine::builtinMesh(MeshKind::sphere, MeshDetail::low).triangleCount(), 144u);
  for (MeshKind kind : {MeshKind::box, MeshKind::plane})
    EXPECT_EQ(&engine::builtinMesh(kind), &engine::builtinMesh(kind, MeshDetail::low));
}

TEST(CustomMeshes, BuildFromDataWithComputedOrGivenNormals) {
  // A ramp of two triangles wound as front faces seen from above.
  const std::vector<glm::vec3> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};
  const std::vector<int> indices = {0, 1, 2, 0, 2, 3};
  MeshData m;
  ASSERT_FALSE(engine::buildCustomMesh(quad, indices, {}, m));
  EXPECT_EQ(m.triangleCount(), 2u);
  for (auto& v : m.vertices) {
    // Computed normals lean up and back, the ramp's outside.
    EXPECT_NEAR(v.normal.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(v.normal.z, -std::sqrt(0.5f), 1e-4f);
  }
  EXPECT_EQ(m.boundsMax, glm::vec3(1, 1, 1));
  // Texture coordinates are the ground plan, so a road strip shows its texture flat.
  EXPECT_EQ(m.vertices[2].uv, glm::vec2(1, 1));

  // Given normals win, normalised.
  ASSERT_FALSE(engine::buildCustomMesh(quad, indices, std::vector<glm::vec3>(4, {0, 3, 0}), m));
  EXPECT_EQ(m.vertices[0].normal, glm::vec3(0, 1, 0));
}

TEST(CustomMeshes, RefuseDataThatCannotMakeTriangles) {
  const std::vector<glm::vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  MeshData m;
  auto outside = engine::buildCustomMesh(tri, {0, 1, 3}, {}, m);
  ASSERT_TRUE(outside);
  EXPECT_NE(outside->find("index 3"), std::string::npos) << *outside;
  EXPECT_TRUE(engine::buildCustomMesh(tri, {0, 1}, {}, m));
  EXPECT_TRUE(engine::buildCustomMesh(tri, {0, 1, -1}, {}, m));
}

struct CameraView : ::testing::Test {
  engine::Engine engine{engine::EngineServices{}};
  engine::Camera& camera() {
    engine.openScene("Camera");
    auto& o = engine.createObject("Eye");
    auto& cam = o.addComponent<engine::Camera>();
    engine.playScene();
    return cam;
  }
  // Where a world point lands: normalised device coordinates (x right, y up, z 0..1 is deeper).
  static glm::vec3 project(const engine::Camera& cam, glm::vec3 p, float aspect = 16.f / 9.f) {
    const glm::vec4 clip = cam.projectionMatrix(aspect) * cam.viewMatrix() * glm::vec4(p, 1.f);
    return glm::vec3(clip) / clip.w;
  }
};

TEST_F(CameraView, LooksAlongItsForwardWithTheWorldsRightOnTheRight) {
  auto& cam = camera();
  cam.transform().setLocalPosition({0, 2, -10});

  const glm::vec3 ahead = project(cam, {0, 2, 0});
  EXPECT_NEAR(ahead.x, 0.f, 1e-5f);
  EXPECT_NEAR(ahead.y, 0.f, 1e-5f);
  EXPECT_GT(project(cam, {1, 2, 0}).x, 0.f) << "+X must be on the right of the screen";
  EXPECT_GT(project(cam, {0, 3, 0}).y, 0.f);
  EXPECT_LT(project(cam, {0, 2, 0}).z, project(cam, {0, 2, 50}).z);
  EXPECT_LT(project(cam, {0, 2, 500}).z, 1.f);
  EXPECT_GT(project(cam, {0, 2, 1500}).z, 1.f) << "past the far clip";

  // Turned a quarter to the right, it looks along +X; what was ahead (+Z) is now on its left.
  cam.transform().setLocalRotation(engine::Transform::fromEuler({0, 90, 0}));
  EXPECT_NEAR(project(cam, {20, 2, -10}).x, 0.f, 1e-4f);
  EXPECT_LT(project(cam, {20, 2, 0}).x, 0.f);
}

TEST_F(CameraView, FieldOfViewIsVertical) {
  auto& cam = camera();
  cam.fieldOfView = 90.f;
  // At 45 degrees up, a point lies on the top edge, whatever the aspect ratio.
  for (float aspect : {16.f / 9.f, 9.f / 16.f, 1.f})
    EXPECT_NEAR(project(cam, {0, 10, 10}, aspect).y, 1.f, 1e-4f) << aspect;
}

}  // namespace
