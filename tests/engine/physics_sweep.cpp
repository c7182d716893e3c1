// The static-only sphere cast (the driving camera's wall test) against Bullet's own
// convexSweepTest over the same world: the same collider, distance, point and normal for every
// sweep, hit or miss.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/physics/WorldImpl.h"
#include "physics_support.h"

namespace {

using engine::QueryScope;
using engine::RayHit;

// Bullet's answer: its sweep of the same sphere, seeing static solids only.
std::optional<RayHit> bulletSweep(engine::PhysicsWorld& world, glm::vec3 from, glm::vec3 to,
                                  float radius) {
  btDiscreteDynamicsWorld* bw = world.bulletWorld();
  // The floor keeps the sphere from shrinking to nothing: a radius of 0 is swept as 0.001.
  btSphereShape sphere(std::max(radius, 1e-3f));
  const btTransform a(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
  const btTransform b(btQuaternion::getIdentity(), btVector3(to.x, to.y, to.z));
  // The callback filters by the same scope as the engine's own cast, so both see the same
  // candidates.
  engine::SweepCallback cb(a.getOrigin(), b.getOrigin(), QueryScope::staticOnly);
  bw->convexSweepTest(&sphere, a, b, cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit hit;
  hit.point = engine::toGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(engine::toGlm(cb.m_hitNormalWorld));
  // The fraction runs along the path of the sphere's centre, so this is how far the centre
  // travels, not how far away the hit point is. For a path of 20 and a radius of 0.5 against a
  // face at x = 9.5, the centre stops at 9, a fraction of 0.45.
  hit.distance = cb.m_closestHitFraction * glm::length(to - from);
  // The cast is unchecked, so it relies on the user pointer of each object the sweep can hit being
  // a ColliderRec.
  hit.collider = static_cast<engine::ColliderRec*>(cb.m_hitCollisionObject->getUserPointer())->comp;
  return hit;
}

class SweepTest : public phystest::PhysicsTest {
 protected:
  // Starts from a box and then changes the kind, so it must run before the scene plays. The radius
  // is half of size.x and the height is size.y: the bollard's {0.6, 2, 0.6} gives 0.3 and 2.
  engine::Collider& shape(const std::string& name, glm::vec3 pos, glm::vec3 euler,
                          engine::ColliderShape kind, glm::vec3 size) {
    auto& o = box(name, pos, size);
    o.transform().setLocalRotation(engine::Transform::fromEuler(euler));
    auto* c = o.getComponent<engine::Collider>();
    c->shape = kind;
    c->radius = size.x * 0.5f;
    c->height = size.y;
    return *c;
  }

  // A street corner: a wall, a turned kiosk, a tilted sign, a thin awning, a post, a bollard, a
  // ramp of triangles, and what a static cast must see through (a trigger, a crate, a lift).
  void buildCorner() {
    box("Wall", {10.f, 0.f, 0.f}, {1.f, 4.f, 4.f});
    shape("Kiosk", {4.f, 0.f, 6.f}, {0.f, 30.f, 0.f}, engine::ColliderShape::box, {2.f, 3.f, 1.f});
    shape("Sign", {-4.f, 1.f, 4.f}, {20.f, -35.f, 50.f}, engine::ColliderShape::box,
          {1.5f, 1.f, 0.3f});
    box("Awning", {0.f, 3.f, -5.f}, {4.f, 0.01f, 3.f});
    // Built by hand because box() sets no scale. Size {1, 2, 1} under scale {2, 1, 3} comes to a
    // block of 2 by 2 by 3.
    auto& scaled = engine.createObject("Block");
    scaled.transform().setLocalPosition({-8.f, 0.f, -6.f});
    scaled.transform().setLocalScale({2.f, 1.f, 3.f});
    scaled.transform().setLocalRotation(engine::Transform::fromEuler({0.f, 15.f, 0.f}));
    scaled.addComponent<engine::Collider>().size = {1.f, 2.f, 1.f};
    shape("Post", {-3.f, 0.f, -2.f}, {0.f, 0.f, 0.f}, engine::ColliderShape::sphere,
          {1.f, 1.f, 1.f});
    shape("Bollard", {3.f, 0.f, -3.f}, {10.f, 0.f, 0.f}, engine::ColliderShape::capsule,
          {0.6f, 2.f, 0.6f});
    auto& ramp = shape("Ramp", {0.f, -1.f, 9.f}, {0.f, 0.f, 0.f}, engine::ColliderShape::mesh,
                       {1.f, 1.f, 1.f});
    // Two triangles share the diagonal from vertex 0 to vertex 2. In the world the slope climbs
    // from y = -1 at z = 7 to y = 1 at z = 11, so below the sweep at z = 9.5 its surface is at y =
    // 0.25.
    ramp.vertices = {{-2.f, 0.f, -2.f}, {2.f, 0.f, -2.f}, {2.f, 2.f, 2.f}, {-2.f, 2.f, 2.f}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    // The zone and the crate both stand between the origin and the wall on the x axis, so a cast
    // that wrongly counted either would stop short of x = 9.5.
    box("Zone", {6.f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "", 0.f, true);
    // Mass 1 gives the crate a rigid body, so it isn't static. Being kinematic, it doesn't fall
    // out of the path while frames run.
    box("Crate", {8.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "", 1.f)
        .getComponent<engine::RigidBody>()
        ->setKinematic(true);
  }

  // Runs both casts on the same input and compares them field by field. The trace adds the sweep's
  // name to each failure.
  void expectSame(glm::vec3 from, glm::vec3 to, float radius, const std::string& what) {
    SCOPED_TRACE(what);
    const auto ours = world.sphereCast(from, to, radius, QueryScope::staticOnly);
    const auto theirs = bulletSweep(world, from, to, radius);
    // Stops this function if only one side hit, since the lines below read both results. The
    // message is built only on failure, when exactly one of the two holds a value, so the branch
    // it takes reads the one that does.
    ASSERT_EQ(ours.has_value(), theirs.has_value())
        << (theirs ? "Bullet hits " + theirs->collider->object().name
                   : "only we hit " + ours->collider->object().name);
    // Both missed, which counts as agreement.
    if (!ours) return;
    EXPECT_EQ(ours->collider, theirs->collider)
        << ours->collider->object().name << " for " << theirs->collider->object().name;
    EXPECT_NEAR(ours->distance, theirs->distance, 1e-4f) << ours->collider->object().name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(ours->point[i], theirs->point[i], 1e-4f);
      EXPECT_NEAR(ours->normal[i], theirs->normal[i], 1e-4f);
    }
  }
};

TEST_F(SweepTest, AStaticSphereCastHitsWhatBulletsSweepHits) {
  buildCorner();
  engine.playScene();
  frames(2);
  // The wall's face is at x = 9.5, its edge at (9.5, y, 2), its corner at (9.5, 2, 2).
  struct Case {
    const char* what;
    glm::vec3 from, to;
    float radius;
  };
  // The distances sit close to where a hit turns into a miss. Against the face at 9.5, a radius of
  // 0.5 touches at x = 9, so a path ending at 8.9 falls short. Beside the edge at z = 2 the limit
  // is z = 2.5, tried at 2.4995, 2.5005 and 2.51. At the corner, offsets of 0.3 both ways give a
  // distance of 0.424, inside the radius, while 0.36 gives 0.509, outside it.
  const Case cases[] = {
      {"through a trigger and a body into the wall", {0, 0, 0}, {20, 0, 0}, 0.5f},
      {"short of the wall", {0, 0, 0}, {8.9f, 0, 0}, 0.5f},
      {"beside the wall", {0, 0, 3}, {20, 0, 3}, 0.5f},
      {"slanting onto the wall", {5, 1, -3}, {12, 1.5f, 1}, 0.3f},
      {"grazing its edge, inside", {0, 0, 2.4995f}, {20, 0, 2.4995f}, 0.5f},
      {"grazing its edge, within a millimetre", {0, 0, 2.5005f}, {20, 0, 2.5005f}, 0.5f},
      {"grazing its edge, outside", {0, 0, 2.51f}, {20, 0, 2.51f}, 0.5f},
      {"at its corner", {0, 2.3f, 2.3f}, {20, 2.3f, 2.3f}, 0.5f},
      {"past its corner", {0, 2.36f, 2.36f}, {20, 2.36f, 2.36f}, 0.5f},
      {"along its face", {9.f, -3.f, 0.f}, {9.f, 3.f, 0.f}, 0.5f},
      {"overlapping it, going in", {9.2f, 0, 0}, {12, 0, 0}, 0.5f},
      {"overlapping it, going out", {9.2f, 0, 0}, {5, 0, 0}, 0.5f},
      {"from inside it, going in", {10.f, 0.3f, 0.2f}, {12, 0.3f, 0.2f}, 0.5f},
      {"from inside it, going out", {10.2f, 0.3f, 0.2f}, {5, 0.3f, 0.2f}, 0.5f},
      {"a point of a sphere", {0, 0, 0}, {20, 0, 0}, 0.f},
      {"into the turned kiosk", {0, 0, 6}, {8, 0, 6}, 0.4f},
      {"onto the kiosk's upright edge", {4, 0, 12}, {4, 0, 0}, 0.2f},
      {"onto the tilted sign", {-4, 5, 4}, {-4, -3, 4}, 0.25f},
      {"onto the sign from aside", {-9, 1.2f, 3.5f}, {1, 0.8f, 4.5f}, 0.25f},
      {"up through the thin awning", {0.5f, 0, -5}, {0.5f, 6, -5}, 0.3f},
      {"along under the awning", {-5, 2.6f, -5}, {5, 2.6f, -5}, 0.3f},
      {"into the scaled block", {-8, 0.5f, 0}, {-8, 0.5f, -12}, 0.5f},
      {"into the post (a sphere)", {-3, 0, 5}, {-3, 0, -5}, 0.3f},
      {"into the bollard (a capsule)", {3, 0.5f, 3}, {3, 0.5f, -8}, 0.3f},
      {"down onto the ramp (triangles)", {0.5f, 4, 9.5f}, {0.5f, -2, 9.5f}, 0.3f},
      {"across the corner, several in the way", {-10, 0.5f, -6}, {12, 0.5f, 6}, 0.4f},
  };
  for (const Case& c : cases) expectSame(c.from, c.to, c.radius, c.what);
  // A sweep could agree with Bullet while the engine logged an error, so the log is checked as
  // well.
  EXPECT_TRUE(errors().empty());
}

// Many sweeps at random through the corner, some a while after a static moved (it then sits in
// Bullet's set of moving boxes).
TEST_F(SweepTest, RandomSweepsThroughTheCornerMatchBullet) {
  buildCorner();
  engine.playScene();
  frames(2);
  // The fixed seed repeats the same sweeps on each run of a build, so the round and sweep number
  // in a failure are enough to find it again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-12.f, 12.f), height(-2.f, 5.f), size(0.f, 1.f);
  auto* kiosk = engine.find("Kiosk");
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 400; ++i) {
      const glm::vec3 from(coord(rng), height(rng), coord(rng));
      const glm::vec3 to(coord(rng), height(rng), coord(rng));
      // The radius falls between 0 and 0.6; the smallest ones meet the same floor as a radius of
      // 0.
      expectSame(from, to, 0.6f * size(rng),
                 "round " + std::to_string(round) + " sweep " + std::to_string(i));
      // One mismatch is enough: going on could repeat the same failure for up to 1600 sweeps.
      if (HasFailure()) return;
    }
    // The kiosk starts at (4, 0, 6) and shifts after each round, so the last round sweeps against
    // it at (6.1, 0, 4.8).
    kiosk->transform().setLocalPosition(kiosk->transform().localPosition() +
                                        glm::vec3(0.7f, 0.f, -0.4f));
    // The wait grows from one frame to two and then three, so later rounds meet the moved kiosk at
    // different times after its move.
    frames(round + 1);
  }
}

}  // namespace
