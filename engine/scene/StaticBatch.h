// Static batching: every static MeshRenderer that shares a texture (and the same sidedness and
// blending) is merged, once, into one big vertex and index array in world space, so a city of a
// few thousand boxes draws in a handful of draw calls. Colours, texture offsets and tiling are
// baked into the vertices, which is what lets renderers of different colours share a batch.
//
// The renderer compares staticSignature() each frame and rebuilds when it changes (a renderer
// switched on or off, destroyed, recoloured, moved). CPU only; the renderer uploads the result.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/scene/Mesh.h"

namespace engine {

class MeshRenderer;

struct BatchVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  uint32_t color;  // RGBA, 8 bits each, red in the lowest byte
};
static_assert(sizeof(BatchVertex) == 36);

struct BatchKey {
  std::string texture;
  bool twoSided = false;     // meshes given as data
  bool transparent = false;  // colour alpha below 1: drawn after the opaque ones, blended
  float emission = 0.f;      // the renderers' own (MeshRenderer::emission)
  auto operator<=>(const BatchKey&) const = default;
};

struct Batch {
  BatchKey key;
  std::vector<BatchVertex> vertices;
  std::vector<uint32_t> indices;
  int objects = 0;
};

struct Aabb {
  glm::vec3 min{0.f}, max{0.f};
};

uint32_t packColor(glm::vec4 c);
// Two packed colours multiplied channel by channel (a model's vertex paint by its tint).
uint32_t multiplyColors(uint32_t a, uint32_t b);
Aabb worldBounds(const MeshData& mesh, const glm::mat4& world);
BatchKey batchKeyOf(const MeshRenderer& r);

// The mesh a renderer draws: a shared built-in one, or its own data built into `scratch`.
// Null, with the reason in `error`, when its data cannot make a mesh.
const MeshData* meshOf(const MeshRenderer& r, MeshData& scratch, std::string* error = nullptr);

// A fingerprint of everything the merged buffers depend on: which renderers, their shapes,
// materials and world transforms.
uint64_t staticSignature(const std::vector<const MeshRenderer*>& renderers);

// Merges the renderers into batches ordered by key. `bounds` (optional) receives each merged
// renderer's world box, in input order. A renderer whose mesh data are bad is left out and
// reported through onBadMesh.
std::vector<Batch> buildStaticBatches(
    const std::vector<const MeshRenderer*>& renderers, std::vector<Aabb>* bounds = nullptr,
    const std::function<void(const MeshRenderer&, const std::string&)>& onBadMesh = {});

}  // namespace engine
