// The sphere cast against the static solids alone (see sweepStatics in WorldImpl.h): the driving
// camera asks it every frame, from the car to where the camera wants to stand.
//
// Bullet's convexSweepTest walks both broadphase trees with a ray against every node's box grown by
// the sphere, and hands each leaf it reaches to a GJK-based cast (conservative advancement: step
// along the sweep by the gap over the closing speed until the gap is under a millimetre). Here:
//   - the trees' inner nodes are culled by the box the sweep covers (a few compares where the ray
//     test costs a few dozen instructions); leaves then take Bullet's own ray test, so the same
//     leaves, in the same order, reach the shapes;
//   - a box is cast by the same advancement with its exact distance to the sphere in place of GJK's
//     (Bullet treats a box as its inner box grown by its margin; the sphere as its centre grown by
//     its radius), so it stops where Bullet's cast stops;
//   - every other shape goes to Bullet's cast itself, and so does a box whose inner box is under
//     a centimetre thin (GJK stops millimetres early there) or (nearly) holds the sphere's centre
//     (Bullet turns to its penetration solver), so the answer stays Bullet's to float rounding.
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/WorldImpl.h"

namespace engine {

namespace {

// Bullet's cast stops once the gap is under this, and gives up after this many steps.
constexpr btScalar kStopGap = 0.001f;
constexpr int kMaxSteps = 64;
// Below this distance between the sphere's centre and a box's inner box, GJK hands the pair to the
// penetration solver (its tolerance is a millimetre): such a box goes to Bullet's cast instead.
constexpr btScalar kNearCore = 0.002f;
// GJK's simplex takes support points less than a centimetre apart for one: against a box whose
// inner box is that thin it stops early, millimetres off the true gap. Bullet's cast takes those.
constexpr btScalar kThinCore = 0.006f;  // half the inner box's thinnest side

struct BoxGap {
  btScalar gap;      // between the sphere and the (rounded) box; negative when they overlap
  btVector3 normal;  // world, from the box towards the sphere's centre
  btVector3 point;   // on the box's surface, nearest the sphere
};

// The gap between a sphere of `radius` at `centre` and a box, as GJK measures it; false when the
// centre is too near the box's inner box to say so without the penetration solver.
bool boxGap(const btTransform& box, const btVector3& core, btScalar margin, btScalar radius,
            const btVector3& centre, BoxGap& out) {
  const btVector3 local = (centre - box.getOrigin()) * box.getBasis();
  const btVector3 nearest(std::clamp(local.x(), -core.x(), core.x()),
                          std::clamp(local.y(), -core.y(), core.y()),
                          std::clamp(local.z(), -core.z(), core.z()));
  const btVector3 away = local - nearest;
  const btScalar len = away.length();
  if (len < kNearCore) return false;
  out.normal = box.getBasis() * (away / len);
  out.point = box(nearest) + out.normal * margin;
  out.gap = len - (radius + margin);
  return true;
}

// Whether a node's box meets the box a sweep covers.
#if defined(__SSE2__)
struct SweepBox {
  SweepBox(const btVector3& lo, const btVector3& hi)
      : lo(_mm_setr_ps(lo.x(), lo.y(), lo.z(), 0.f)),
        hi(_mm_setr_ps(hi.x(), hi.y(), hi.z(), 0.f)) {}
  bool meets(const btDbvtVolume& v) const {
    const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(&v.Mins().x()), hi),
                                   _mm_cmplt_ps(_mm_loadu_ps(&v.Maxs().x()), lo));
    return (_mm_movemask_ps(apart) & 7) == 0;  // x, y and z overlap (the fourth lane is padding)
  }
  __m128 lo, hi;
};
#else
struct SweepBox {
  SweepBox(const btVector3& l, const btVector3& h) : lo(l), hi(h) {}
  bool meets(const btDbvtVolume& v) const {
    const btVector3 &a = v.Mins(), &b = v.Maxs();
    return !((a.x() > hi.x()) | (a.y() > hi.y()) | (a.z() > hi.z()) | (b.x() < lo.x()) |
             (b.y() < lo.y()) | (b.z() < lo.z()));
  }
  btVector3 lo, hi;
};
#endif

enum class Cast { hit, miss, unsure };

// Bullet's continuous convex cast of a sphere moving by `move` from `from` against a still box.
Cast castBox(const btTransform& box, const btBoxShape& shape, btScalar radius,
             const btVector3& from, const btVector3& move, btScalar& fraction, btVector3& normal,
             btVector3& point) {
  const btVector3& core = shape.getHalfExtentsWithoutMargin();
  const btScalar margin = shape.getMargin();
  if (std::min({core.x(), core.y(), core.z()}) < kThinCore) return Cast::unsure;
  const btVector3 closing = -move;  // the box's speed relative to the sphere
  BoxGap g;
  if (!boxGap(box, core, margin, radius, from, g)) return Cast::unsure;
  if (closing.dot(g.normal) <= SIMD_EPSILON) return Cast::miss;
  btScalar lambda = 0.f, last = 0.f;
  int steps = 0;
  while (g.gap > kStopGap) {
    const btScalar speed = closing.dot(g.normal);
    if (speed <= SIMD_EPSILON) return Cast::miss;
    lambda += g.gap / speed;
    if (lambda > btScalar(1.) || lambda < btScalar(0.) || lambda <= last) return Cast::miss;
    last = lambda;
    if (!boxGap(box, core, margin, radius, from + move * lambda, g)) return Cast::unsure;
    if (++steps > kMaxSteps) return Cast::miss;
  }
  fraction = lambda;
  normal = g.normal;
  point = g.point;
  return Cast::hit;
}

}  // namespace

void sweepStatics(PhysicsWorld::Impl& m, const btSphereShape& sphere, const btTransform& from,
                  const btTransform& to, SweepCallback& cb) {
  const btVector3 a = from.getOrigin(), b = to.getOrigin();
  const btScalar radius = sphere.getMargin();  // a sphere is all margin
  // The ray Bullet's broadphase casts for a sweep: unit direction, length, the leaves' boxes grown
  // by the sphere's.
  const btVector3 move = b - a;
  const btVector3 dir = move.normalized();
  btVector3 inv;
  unsigned signs[3];
  for (int i = 0; i < 3; ++i) {
    inv[i] = dir[i] == btScalar(0.) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.) / dir[i];
    signs[i] = inv[i] < btScalar(0.);
  }
  const btScalar length = dir.dot(move);
  const btVector3 grow(radius, radius, radius);
  // The box the sweep covers, a little larger than the ray test could ever pass (rounding), for
  // the inner nodes.
  const btScalar slack = 1e-3f + 1e-5f * std::max({btFabs(a.x()), btFabs(a.y()), btFabs(a.z()),
                                                   btFabs(b.x()), btFabs(b.y()), btFabs(b.z())});
  btVector3 lo = a, hi = a;
  lo.setMin(b);
  hi.setMax(b);
  lo -= grow + btVector3(slack, slack, slack);
  hi += grow + btVector3(slack, slack, slack);

  auto visit = [&](const btDbvtNode* leaf) {
    btVector3 bounds[2] = {leaf->volume.Mins() - grow, leaf->volume.Maxs() + grow};
    btScalar tmin = 1.f;
    if (!btRayAabb2(a, inv, signs, bounds, tmin, 0.f, length)) return;
    auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
    if (!cb.needsCollision(proxy)) return;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btScalar fraction;
      btVector3 normal, point;
      const Cast c = castBox(object->getWorldTransform(), *static_cast<const btBoxShape*>(shape),
                             radius, a, move, fraction, normal, point);
      if (c == Cast::miss) return;
      if (c == Cast::hit) {
        if (fraction >= cb.m_closestHitFraction) return;
        normal.normalize();
        btCollisionWorld::LocalConvexResult r(object, nullptr, normal, point, fraction);
        cb.addSingleResult(r, true);
        return;
      }
    }
    btCollisionWorld::objectQuerySingle(&sphere, from, to, object, shape,
                                        object->getWorldTransform(), cb, 0.f);
  };

  // Both sets of Bullet's broadphase (the moving boxes, then the still ones), depth first with the
  // second child first, as Bullet walks them; done once a hit at the very start is found.
  const SweepBox box(lo, hi);
  auto* broadphase = static_cast<btDbvtBroadphase*>(m.broadphase.get());
  std::vector<const btDbvtNode*>& stack = m.sweepStack;
  if (stack.size() < 64) stack.resize(64);
  for (const btDbvt& set : broadphase->m_sets) {
    if (!set.m_root || !box.meets(set.m_root->volume)) continue;
    size_t depth = 0;
    stack[depth++] = set.m_root;
    do {
      const btDbvtNode* node = stack[--depth];  // one that meets the box
      if (node->isinternal()) {
        if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
        if (box.meets(node->childs[0]->volume)) stack[depth++] = node->childs[0];
        if (box.meets(node->childs[1]->volume)) stack[depth++] = node->childs[1];
        continue;
      }
      visit(node);
      if (cb.m_closestHitFraction == btScalar(0.)) return;
    } while (depth);
  }
}

}  // namespace engine
