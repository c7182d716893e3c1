// Blob shadows: a soft dark patch on the ground under each object that casts one (cars, people).
// Cheap and readable on a phone, and it tells the player where a car touches the road.
//
// A blob takes the caster's footprint (its box as seen from above, a little larger), lies on the
// top of the highest static surface under the caster's centre that is not above the caster's
// base (the road, a pavement, a roof), and fades as the caster rises above it. CPU only.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/StaticBatch.h"

namespace engine {

struct ShadowCaster {
  glm::mat4 world{1.f};
  glm::vec3 localMin{-0.5f}, localMax{0.5f};  // the caster's mesh bounds
};

struct BlobShadow {
  std::array<glm::vec3, 4> corners;  // in order around the patch
  float alpha = 0.f;
};

// How far above a surface a caster's base may dip and still stand on it (a tyre in a kerb).
constexpr float kShadowStepTolerance = 0.3f;

std::vector<BlobShadow> placeBlobShadows(const std::vector<ShadowCaster>& casters,
                                         const std::vector<Aabb>& ground, float strength);

}  // namespace engine
