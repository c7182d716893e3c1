// Mesh: the shapes the renderer draws, as plain vertex and index arrays on the CPU.
//
// The built-in shapes are the usual game primitives: a box of side 1, a sphere of diameter 1, a
// cylinder and a capsule of diameter 1 and height 2, and a 10 × 10 plane lying in XZ facing up
// (+Y); all centred on the object's origin. Meshes given as data (a scene's vertices, indices and
// normals) go through buildCustomMesh(). The renderer uploads these once; the static batcher
// copies them into merged buffers. Nothing here touches GL, so it is tested headless.
//
// Winding: the world is left-handed as the player sees it (+X right, +Y up, +Z into the screen),
// so a front face runs counter-clockwise on screen, which is clockwise in right-handed maths:
// for a front triangle (a, b, c), cross(b - a, c - a) points into the shape.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class MeshKind { box, cylinder, plane, sphere, capsule, custom };
// How finely the round built-in shapes (sphere, cylinder, capsule) are cut. "low" is for small
// parts of which a frame draws many (a crowd's hands, heads and eyes): about a fifth of the
// triangles. Boxes and planes are the same in both.
enum class MeshDetail { full, low };

struct MeshVertex {
  glm::vec3 position{0.f};
  glm::vec3 normal{0.f, 1.f, 0.f};
  glm::vec2 uv{0.f};
  uint32_t color = 0xFFFFFFFFu;  // RGBA, 8 bits each, red lowest: a model's paint; white otherwise
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  glm::vec3 boundsMin{0.f}, boundsMax{0.f};

  std::size_t triangleCount() const { return indices.size() / 3; }
  void computeBounds();
};

// The shared, built-in shape of a kind (not custom) at a detail. Built on first use.
const MeshData& builtinMesh(MeshKind kind, MeshDetail detail = MeshDetail::full);

// A mesh given as data. Normals are computed (smooth) when none or not one per vertex are given;
// texture coordinates are the XZ position (a ground or road strip maps its texture flat).
// Returns the reason when the data cannot make a mesh (an index outside the vertices, a count
// that is not a multiple of three).
std::optional<std::string> buildCustomMesh(const std::vector<glm::vec3>& positions,
                                           const std::vector<int>& indices,
                                           const std::vector<glm::vec3>& normals, MeshData& out);

}  // namespace engine
