#include "engine/scene/StaticBatch.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/scene/MeshRenderer.h"

namespace engine {

uint32_t packColor(glm::vec4 c) {
  const glm::vec4 v = glm::clamp(c, 0.f, 1.f) * 255.f + 0.5f;
  return static_cast<uint32_t>(v.r) | static_cast<uint32_t>(v.g) << 8 |
         static_cast<uint32_t>(v.b) << 16 | static_cast<uint32_t>(v.a) << 24;
}

Aabb worldBounds(const MeshData& mesh, const glm::mat4& world) {
  // The eight corners of the local box, transformed: a little loose for rotated shapes, which is
  // all culling and shadow placement need.
  Aabb out{glm::vec3(1e30f), glm::vec3(-1e30f)};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                           (i & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                           (i & 4) ? mesh.boundsMax.z : mesh.boundsMin.z);
    const glm::vec3 p(world * glm::vec4(corner, 1.f));
    out.min = glm::min(out.min, p);
    out.max = glm::max(out.max, p);
  }
  return out;
}

BatchKey batchKeyOf(const MeshRenderer& r) {
  const bool twoSided = r.modelData() ? r.modelTwoSided() : r.mesh == MeshKind::custom;
  return {r.texture, twoSided, r.color.a < 0.999f, r.emission};
}

uint32_t multiplyColors(uint32_t a, uint32_t b) {
  if (a == 0xFFFFFFFFu) return b;
  if (b == 0xFFFFFFFFu) return a;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFFu, y = (b >> shift) & 0xFFu;
    out |= ((x * y + 127u) / 255u) << shift;
  }
  return out;
}

const MeshData* meshOf(const MeshRenderer& r, MeshData& scratch, std::string* error) {
  if (r.modelData()) {
    const MeshData* m = r.modelMesh();
    if (!m && error) *error = "the model has no node '" + r.node + "'";
    return m;
  }
  if (r.mesh != MeshKind::custom) return &r.builtin();
  if (auto e = buildCustomMesh(r.vertices.items(), r.indices.items(), r.normals.items(), scratch)) {
    if (error) *error = *e;
    return nullptr;
  }
  return &scratch;
}

namespace {

// A running hash fed whole words at a time: it runs over every static renderer every frame.
struct Hasher {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void word(uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
  }
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t w;
      std::memcpy(&w, b, 8);
      word(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, b, n);
    word(tail ^ (uint64_t(n) << 56));
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t staticSignature(const std::vector<const MeshRenderer*>& renderers) {
  Hasher f;
  f.value(renderers.size());
  for (const MeshRenderer* r : renderers) {
    f.value(r);
    f.value(r->mesh);
    f.value(r->detail);
    f.value(r->color);
    f.value(r->textureOffset);
    f.value(r->textureScale);
    f.value(r->emission);
    f.value(std::hash<std::string>{}(r->texture));
    const glm::mat4 m = r->transform().worldMatrix();
    f.value(m);
    f.value(r->modelData().get());
    if (r->mesh == MeshKind::custom) {
      f.value(r->vertices.size());
      f.bytes(r->vertices.items().data(), r->vertices.items().size() * sizeof(glm::vec3));
      f.bytes(r->indices.items().data(), r->indices.items().size() * sizeof(int));
      f.bytes(r->normals.items().data(), r->normals.items().size() * sizeof(glm::vec3));
    }
  }
  return f.h;
}

std::vector<Batch> buildStaticBatches(
    const std::vector<const MeshRenderer*>& renderers, std::vector<Aabb>* bounds,
    const std::function<void(const MeshRenderer&, const std::string&)>& onBadMesh) {
  std::map<BatchKey, Batch> byKey;
  if (bounds) bounds->clear();
  // The built-in shapes' sizes are known before anything is built: each batch is given its
  // whole size at once, where doubling as it fills copies (and faults in) megabytes for a level.
  // Custom meshes, only known once built, grow it from there.
  {
    std::map<BatchKey, std::pair<std::size_t, std::size_t>> sizes;
    for (const MeshRenderer* r : renderers) {
      if (r->mesh == MeshKind::custom || r->modelData()) continue;
      const MeshData& mesh = r->builtin();
      auto& [vertices, indices] = sizes[batchKeyOf(*r)];
      vertices += mesh.vertices.size();
      indices += mesh.indices.size();
    }
    for (auto& [key, size] : sizes) {
      Batch& b = byKey[key];
      b.vertices.reserve(size.first);
      b.indices.reserve(size.second);
    }
  }
  MeshData scratch;
  for (const MeshRenderer* r : renderers) {
    std::string error;
    const MeshData* mesh = meshOf(*r, scratch, &error);
    if (!mesh) {
      if (onBadMesh) onBadMesh(*r, error);
      continue;
    }
    const glm::mat4 world = r->transform().worldMatrix();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    const uint32_t color = packColor({r->color.r, r->color.g, r->color.b, r->color.a});
    const BatchKey key = batchKeyOf(*r);
    Batch& b = byKey[key];
    b.key = key;
    ++b.objects;
    // No reserve() per renderer here: growing to the exact size each time copies the whole batch
    // once per renderer (13 ms for a level's 500), where the vector's own doubling copies it a
    // few times in all.
    const auto base = static_cast<uint32_t>(b.vertices.size());
    for (const MeshVertex& v : mesh->vertices) {
      glm::vec3 n = normalMatrix * v.normal;
      const float len = glm::length(n);
      n = len > 0.f ? n / len : glm::vec3(0, 1, 0);
      b.vertices.push_back({glm::vec3(world * glm::vec4(v.position, 1.f)), n,
                            v.uv * r->textureScale + r->textureOffset,
                            multiplyColors(v.color, color)});
    }
    for (uint32_t i : mesh->indices) b.indices.push_back(base + i);
    if (bounds) bounds->push_back(worldBounds(*mesh, world));
  }
  std::vector<Batch> out;
  out.reserve(byKey.size());
  for (auto& [key, batch] : byKey) out.push_back(std::move(batch));
  return out;
}

}  // namespace engine
