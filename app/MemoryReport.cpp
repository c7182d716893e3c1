/*
 * Walks the scene tree, adding up objects, components and mesh storage in a Tally, and formats the
 * totals as one line of key=value fields. The tree is walked once from the roots for the totals,
 * then again from each root's children for the per-part figures. The totals have to come first,
 * since they decide which parts are big enough to name.
 */
#include "app/MemoryReport.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/scene/MeshRenderer.h"

namespace app {

namespace {

struct Tally {
  long long objects = 0, active = 0, components = 0, meshRenderers = 0, meshData = 0;
};

// Adds o and everything below it to t. An object counts as active only if it and all its ancestors
// are switched on, so activeAbove carries the ancestors' state down.
void count(const engine::SceneObject& o, bool activeAbove, Tally& t) {
  const bool active = activeAbove && o.activeSelf();
  ++t.objects;
  t.active += active;
  for (auto& c : o.components()) {
    ++t.components;
    if (auto* r = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
      ++t.meshRenderers;
      // Capacity, not size: the bytes the vectors hold, spare room included.
      t.meshData += static_cast<long long>(r->vertices.items().capacity() * sizeof(glm::vec3) +
                                           r->indices.items().capacity() * sizeof(int) +
                                           r->normals.items().capacity() * sizeof(glm::vec3));
    }
  }
  for (auto& child : o.children()) count(*child, active, t);
}

std::string field(const std::string& key, long long v) {
  return " " + key + "=" + std::to_string(v);
}

}  // namespace

std::string memoryReport(const engine::Engine& engine, const engine::Renderer* renderer) {
  Tally all;
  for (const engine::SceneObject* root : engine.roots()) count(*root, true, all);
  // The big subtrees one level down too (each level of the level scene, say), so a heavy
  // switched-off part shows by name.
  std::string parts;
  for (const engine::SceneObject* root : engine.roots())
    for (auto& child : root->children()) {
      Tally c;
      // Starts from the root's own switch, so a part under a switched-off root shows 0 active
      // objects.
      count(*child, root->activeSelf(), c);
      // Parts under a twentieth of all objects are left out: of 1000 objects, a part of 50 is
      // listed and one of 49 is not.
      if (c.objects * 20 < all.objects) continue;
      parts += " part:" + root->name + "/" + child->name + "=" + std::to_string(c.objects) + "/" +
               std::to_string(c.active) + "/" + std::to_string(c.components) + "/" +
               std::to_string(c.meshData);
    }
  std::string line = "[memory] scene=" + engine.sceneName();
  line += field("objects", all.objects) + field("activeObjects", all.active) +
          field("components", all.components) + field("meshRenderers", all.meshRenderers) +
          field("meshData", all.meshData);
  // Headless there is no renderer, and these fields are absent rather than zero.
  if (renderer) {
    const engine::RenderMemory m = renderer->memory();
    line += field("gl.static", m.staticBuffers) + field("gl.meshes", m.meshBuffers) +
            field("gl.stream", m.streamBuffers) + field("gl.textures", m.textures) +
            field("gl.font", m.fontAtlas) + field("cpu.meshes", m.cpuMeshes) +
            field("cpu.font", m.cpuFontAtlas) + field("staticBatches", m.staticBatches) +
            field("customMeshes", m.customMeshes) + field("textureCount", m.textureCount) +
            " atlas=" + std::to_string(m.atlasSize.x) + "x" + std::to_string(m.atlasSize.y);
  }
  return line + parts;
}

}  // namespace app
