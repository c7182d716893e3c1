/*
 * Turns each caster's transformed bounds into a flat, four-cornered patch with an opacity. For
 * each caster it finds the supporting surface, derives the fade from the gap, then builds the
 * corners from the caster's own axes. Casters whose patch would be fully transparent are left out,
 * so results can't be matched to casters by index.
 */
#include "engine/scene/BlobShadows.h"

#include <algorithm>

namespace engine {

std::vector<BlobShadow> placeBlobShadows(const std::vector<ShadowCaster>& casters,
                                         const std::vector<Aabb>& ground, float strength) {
  std::vector<BlobShadow> out;
  out.reserve(casters.size());
  for (const ShadowCaster& c : casters) {
    MeshData box;
    box.boundsMin = c.localMin;
    box.boundsMax = c.localMax;
    const Aabb self = worldBounds(box, c.world);
    const glm::vec3 centre(c.world * glm::vec4((c.localMin + c.localMax) * 0.5f, 1.f));
    const float base = self.min.y;

    // A sentinel far below real ground; the test after the loop uses -1e29 so that float rounding
    // can't matter.
    float surface = -1e30f;
    for (const Aabb& g : ground) {
      if (centre.x < g.min.x || centre.x > g.max.x || centre.z < g.min.z || centre.z > g.max.z)
        continue;
      if (g.max.y <= base + kShadowStepTolerance) surface = std::max(surface, g.max.y);
    }
    if (surface < -1e29f) surface = base;  // nothing static below: lay it at the caster's feet

    // The step tolerance lets the surface be above the base, so a negative gap counts as contact.
    // A 2 m gap halves the strength: 1 - 2/4 = 0.5.
    const float height = std::max(base - surface, 0.f);
    const float alpha =
        std::clamp(strength, 0.f, 1.f) * std::clamp(1.f - height / kShadowFadeHeight, 0.f, 1.f);
    if (alpha <= 0.f) continue;

    // The footprint's two half axes, flattened onto the ground.
    const glm::vec3 half =
        (c.localMax - c.localMin) * 0.5f * (kShadowPadding + height * kShadowGrowth);
    // The matrix columns carry the caster's scale as well as its heading, so the half sizes become
    // world lengths here.
    glm::vec3 right = glm::vec3(c.world[0]) * half.x;
    glm::vec3 forward = glm::vec3(c.world[2]) * half.z;
    right.y = forward.y = 0.f;
    if (glm::length(right) < 1e-4f || glm::length(forward) < 1e-4f) {
      // Lying on its side: fall back to a square as wide as the world box.
      const glm::vec3 e = (self.max - self.min) * 0.5f * kShadowPadding;
      right = {e.x, 0, 0};
      forward = {0, 0, e.z};
    }
    const glm::vec3 p(centre.x, surface + kShadowLift, centre.z);
    out.push_back(
        {{p - right - forward, p + right - forward, p + right + forward, p - right + forward},
         alpha});
  }
  return out;
}

}  // namespace engine
