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

#include "engine/scene/StaticBatch.h"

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
constexpr float kShadowLift = 0.03f;      // above the surface, so the patch never flickers into it
constexpr float kShadowFadeHeight = 4.f;  // a caster this high above its surface casts nothing
constexpr float kShadowPadding = 1.4f;    // the patch is a little larger than the footprint
constexpr float kShadowGrowth = 0.1f;     // and grows by this share of its footprint a metre up

// How far from the centre of a caster's bounding sphere (radius r, as the renderer culls it) any
// corner of its blob can lie, whatever the ground: at most r * kShadowReachPerRadius +
// kShadowReachFixed. Across: a footprint's two half axes of at most r each, grown to
// kShadowPadding + kShadowGrowth * kShadowFadeHeight, add up to sqrt 2 times that (the square of
// the side-on fallback, to 2 kShadowPadding); down: the caster's base, r below the centre, then
// the fade height to the lowest surface that still shows a blob; up: the step tolerance and lift.
constexpr float kShadowReachPerRadius =
    (2.f * kShadowPadding > 1.4143f * (kShadowPadding + kShadowGrowth * kShadowFadeHeight)
         ? 2.f * kShadowPadding
         : 1.4143f * (kShadowPadding + kShadowGrowth * kShadowFadeHeight)) +
    1.f;
constexpr float kShadowReachFixed = kShadowFadeHeight + kShadowStepTolerance + kShadowLift;
// Most of that fixed reach is straight down, and only down: every corner lies within
// r * kShadowReachPerRadius + kShadowReachUp of some point of the upright segment from the sphere's
// centre to kShadowReachDown below it. A corner is at most kShadowReachUp above the centre (the
// base is not above it) and, as it fades out at kShadowFadeHeight below the base, less than
// r + kShadowFadeHeight below it: lifted to no lower than r below the centre, it is within
// r * kShadowReachPerRadius + kShadowReachUp of the centre, and it was lifted by less than
// kShadowReachDown. The footprint is flat, so the patch lies within that capsule as its corners do.
constexpr float kShadowReachDown = kShadowFadeHeight;
constexpr float kShadowReachUp = kShadowStepTolerance + kShadowLift;

std::vector<BlobShadow> placeBlobShadows(const std::vector<ShadowCaster>& casters,
                                         const std::vector<Aabb>& ground, float strength);

}  // namespace engine
