// Collider data -> Bullet collision shapes (see Shapes.h). Called by PhysicsWorld.cpp only.
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/WorldImpl.h"

namespace engine {

namespace {

float maxAbs(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

void logOnce(Engine& e, const Collider& c, const std::string& what) {
  e.logError("[physics] collider on '" + c.object().path() + "': " + what);
}

std::unique_ptr<btCollisionShape> hullOf(const Collider& c, const glm::vec3& s) {
  auto hull = std::make_unique<btConvexHullShape>();
  // Passing false skips the bounds update for each point; recalcLocalAabb() then does it once, and
  // without it the hull's box would not cover its points.
  for (const auto& v : c.vertices) hull->addPoint(toBt(v * s), false);
  hull->recalcLocalAabb();
  return hull;
}

}  // namespace

std::unique_ptr<btCollisionShape> buildShape(Engine& e, const Collider& c, const glm::vec3& s,
                                             bool moving,
                                             std::unique_ptr<btTriangleMesh>& triangles) {
  const glm::vec3 as = glm::abs(s);
  switch (c.shape) {
    case ColliderShape::sphere:
      // A Bullet sphere can't be stretched, so the largest axis decides: radius 0.5 at scale (1,
      // 2, -3) becomes 1.5. The floor keeps a zero scale from leaving a sphere of no size.
      return std::make_unique<btSphereShape>(std::max(c.radius * maxAbs(s), 1e-3f));
    case ColliderShape::capsule: {
      const float r = std::max(c.radius * std::max(as.x, as.z), 1e-3f);
      const float h = c.height * as.y;
      // Bullet measures a capsule between its cap centres, so both radii come off: height 2 with r
      // 0.5 gives 1. A height under 2r gives 0, which is a sphere.
      return std::make_unique<btCapsuleShape>(r, std::max(h - 2.f * r, 0.f));
    }
    case ColliderShape::mesh: {
      if (c.vertices.empty()) break;  // the built-in mesh: the box of `size`
      if (moving || c.indices.size() < 3) return hullOf(c, s);
      triangles = std::make_unique<btTriangleMesh>();
      const int n = c.vertices.size();
      bool bad = false;
      // Indices left over after the last full triple are ignored: of 7, only 0-2 and 3-5 are read.
      for (int i = 0; i + 2 < c.indices.size(); i += 3) {
        const int a = c.indices[i], b = c.indices[i + 1], d = c.indices[i + 2];
        if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) {
          bad = true;
          continue;
        }
        triangles->addTriangle(toBt(c.vertices[a] * s), toBt(c.vertices[b] * s),
                               toBt(c.vertices[d] * s));
      }
      if (bad) logOnce(e, c, "mesh indices outside its vertices; those triangles are left out");
      // When every triangle was dropped, the hull stands in, and the caller gets `triangles` back
      // as null.
      if (triangles->getNumTriangles() == 0) {
        triangles.reset();
        return hullOf(c, s);
      }
      return std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
    }
    case ColliderShape::box:
      break;
  }
  // Taking abs after the product copes with mirrored scales: size 2 at scale -0.5 gives a half
  // extent of 0.5.
  const glm::vec3 half = glm::max(glm::abs(c.size * s) * 0.5f, glm::vec3(1e-3f));
  auto box = std::make_unique<btBoxShape>(toBt(half));
  // Bullet keeps the margin inside the box; thin boxes need a thinner one to stay thin.
  box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
  return box;
}

}  // namespace engine
