// Shapes: the Bullet collision shape of one collider, built from its Collider data (box, sphere,
// capsule, mesh) at its object's world scale.
//
// PhysicsWorld.cpp calls buildShape() whenever it (re)builds a collider: on registration, when the
// collider moves to another body, or when its world scale changes. Private to engine/physics.
#pragma once

#include <glm/glm.hpp>
#include <memory>

class btCollisionShape;
class btTriangleMesh;

namespace engine {

class Collider;
class Engine;

// The shape of `c` scaled by `scale`. A mesh on a moving body (or one without triangles) collides
// as the convex hull of its vertices; a static mesh keeps its triangles in `triangles`, which the
// shape points into, so the two live and die together. Bad mesh indices are logged once, through
// the engine, and those triangles left out.
std::unique_ptr<btCollisionShape> buildShape(Engine& e, const Collider& c, const glm::vec3& scale,
                                             bool moving,
                                             std::unique_ptr<btTriangleMesh>& triangles);

}  // namespace engine
