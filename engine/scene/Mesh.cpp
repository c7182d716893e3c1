#include "engine/scene/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine {

void MeshData::computeBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = glm::vec3(0.f);
    return;
  }
  boundsMin = boundsMax = vertices.front().position;
  for (auto& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

namespace {

// Every generator below emits triangles in whatever order is easiest to write; this turns each
// one so that it faces out on screen (see the header), judged by its vertices' normals.
void faceOutwards(MeshData& m) {
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& c = m.vertices[m.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(n, a.normal + b.normal + c.normal) > 0.f)
      std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

void quad(MeshData& m, const std::array<MeshVertex, 4>& corners) {
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (auto& c : corners) m.vertices.push_back(c);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

MeshData makeBox() {
  MeshData m;
  const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // u runs to the viewer's right and v up when the face is looked at from outside.
    const glm::vec3 v =
        std::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y > 0 ? 1 : -1) : glm::vec3(0, 1, 0);
    const glm::vec3 u = glm::cross(n, v);
    const glm::vec3 c = n * 0.5f;
    quad(m, {MeshVertex{c - u * 0.5f - v * 0.5f, n, {0, 0}},
             MeshVertex{c + u * 0.5f - v * 0.5f, n, {1, 0}},
             MeshVertex{c + u * 0.5f + v * 0.5f, n, {1, 1}},
             MeshVertex{c - u * 0.5f + v * 0.5f, n, {0, 1}}});
  }
  return m;
}

MeshData makePlane() {
  MeshData m;
  const glm::vec3 n(0, 1, 0);
  quad(m, {MeshVertex{{-5, 0, -5}, n, {0, 0}}, MeshVertex{{5, 0, -5}, n, {1, 0}},
           MeshVertex{{5, 0, 5}, n, {1, 1}}, MeshVertex{{-5, 0, 5}, n, {0, 1}}});
  return m;
}

// A grid of rows × (segments + 1) vertices, joined into quads row by row.
void joinGrid(MeshData& m, uint32_t first, int rows, int segments) {
  const auto stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = first + r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      for (uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
    }
}

// How finely the round shapes are cut: round the axis, and from pole to pole of a sphere (a
// capsule's ends take half each).
struct Cut {
  int segments, rings;
};
constexpr Cut kFull{24, 16};
// A few centimetres of a person (a hand, an eye) seen from a car: the full cut's hundreds of
// triangles are lost on it, and a crowd of them is most of a frame's triangles. Segments a
// multiple of four and rings even, so that the cut still reaches the axes: the same box as the full
// shape, which the culling and the shadows measure.
constexpr Cut kLow{12, 6};

// A sphere of radius r around `centre`, or one half of it (the capsule's ends): rings from the
// polar angle `from` to `to` (0 is the top).
void sphereRings(MeshData& m, glm::vec3 centre, float r, float from, float to, int rings,
                 int segments, float v0, float v1) {
  const auto first = static_cast<uint32_t>(m.vertices.size());
  const auto n = static_cast<float>(segments);
  for (int i = 0; i <= rings; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rings);
    const float polar = from + (to - from) * t;
    for (int s = 0; s <= segments; ++s) {
      const float az = glm::two_pi<float>() * static_cast<float>(s) / n;
      const glm::vec3 d(std::sin(polar) * std::cos(az), std::cos(polar),
                        std::sin(polar) * std::sin(az));
      m.vertices.push_back({centre + d * r, d, {static_cast<float>(s) / n, v0 + (v1 - v0) * t}});
    }
  }
  joinGrid(m, first, rings + 1, segments);
}

// The side of a cylinder of radius r from y0 to y1.
void tube(MeshData& m, float r, float y0, float y1, float v0, float v1, int segments) {
  const auto first = static_cast<uint32_t>(m.vertices.size());
  const auto n = static_cast<float>(segments);
  for (float y : {y1, y0})
    for (int s = 0; s <= segments; ++s) {
      const float az = glm::two_pi<float>() * static_cast<float>(s) / n;
      const glm::vec3 d(std::cos(az), 0, std::sin(az));
      m.vertices.push_back(
          {d * r + glm::vec3(0, y, 0), d, {static_cast<float>(s) / n, y == y1 ? v1 : v0}});
    }
  joinGrid(m, first, 2, segments);
}

void cap(MeshData& m, float r, float y, float facing, int segments) {
  const auto centre = static_cast<uint32_t>(m.vertices.size());
  const glm::vec3 n(0, facing, 0);
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    const float az = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
    const glm::vec2 c(std::cos(az), std::sin(az));
    m.vertices.push_back({{c.x * r, y, c.y * r}, n, c * 0.5f + 0.5f});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
    for (uint32_t i : {centre, centre + 1 + s, centre + 2 + s}) m.indices.push_back(i);
}

MeshData makeSphere(Cut cut) {
  MeshData m;
  sphereRings(m, glm::vec3(0.f), 0.5f, 0.f, glm::pi<float>(), cut.rings, cut.segments, 1.f, 0.f);
  return m;
}

MeshData makeCylinder(Cut cut) {
  MeshData m;
  tube(m, 0.5f, -1.f, 1.f, 0.f, 1.f, cut.segments);
  cap(m, 0.5f, 1.f, 1.f, cut.segments);
  cap(m, 0.5f, -1.f, -1.f, cut.segments);
  return m;
}

MeshData makeCapsule(Cut cut) {
  MeshData m;
  const float half = glm::half_pi<float>();
  const int rings = std::max(1, cut.rings / 2);
  sphereRings(m, {0, 0.5f, 0}, 0.5f, 0.f, half, rings, cut.segments, 1.f, 0.75f);
  tube(m, 0.5f, -0.5f, 0.5f, 0.25f, 0.75f, cut.segments);
  sphereRings(m, {0, -0.5f, 0}, 0.5f, half, glm::pi<float>(), rings, cut.segments, 0.25f, 0.f);
  return m;
}

MeshData finish(MeshData m) {
  faceOutwards(m);
  m.computeBounds();
  return m;
}

}  // namespace

const MeshData& builtinMesh(MeshKind kind, MeshDetail detail) {
  static const MeshData box = finish(makeBox());
  static const MeshData plane = finish(makePlane());
  static const MeshData cylinder = finish(makeCylinder(kFull));
  static const MeshData sphere = finish(makeSphere(kFull));
  static const MeshData capsule = finish(makeCapsule(kFull));
  static const MeshData lowCylinder = finish(makeCylinder(kLow));
  static const MeshData lowSphere = finish(makeSphere(kLow));
  static const MeshData lowCapsule = finish(makeCapsule(kLow));
  const bool low = detail == MeshDetail::low;
  switch (kind) {
    case MeshKind::cylinder:
      return low ? lowCylinder : cylinder;
    case MeshKind::plane:
      return plane;
    case MeshKind::sphere:
      return low ? lowSphere : sphere;
    case MeshKind::capsule:
      return low ? lowCapsule : capsule;
    case MeshKind::box:
    case MeshKind::custom:
      break;
  }
  return box;
}

std::optional<std::string> buildCustomMesh(const std::vector<glm::vec3>& positions,
                                           const std::vector<int>& indices,
                                           const std::vector<glm::vec3>& normals, MeshData& out) {
  out = MeshData{};
  if (indices.size() % 3 != 0) return "the indices are not a whole number of triangles";
  for (int i : indices)
    if (i < 0 || static_cast<std::size_t>(i) >= positions.size())
      return "index " + std::to_string(i) + " outside the " + std::to_string(positions.size()) +
             " vertices";
  out.vertices.reserve(positions.size());
  for (auto& p : positions) out.vertices.push_back({p, glm::vec3(0.f), {p.x, p.z}});
  out.indices.assign(indices.begin(), indices.end());
  if (normals.size() == positions.size()) {
    for (std::size_t i = 0; i < normals.size(); ++i) {
      const float len = glm::length(normals[i]);
      out.vertices[i].normal = len > 0.f ? normals[i] / len : glm::vec3(0, 1, 0);
    }
  } else {
    // Smooth normals, each triangle weighted by its area; front faces follow the header's rule.
    for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) {
      auto& a = out.vertices[out.indices[i]];
      auto& b = out.vertices[out.indices[i + 1]];
      auto& c = out.vertices[out.indices[i + 2]];
      const glm::vec3 n = -glm::cross(b.position - a.position, c.position - a.position);
      a.normal += n;
      b.normal += n;
      c.normal += n;
    }
    for (auto& v : out.vertices) {
      const float len = glm::length(v.normal);
      v.normal = len > 0.f ? v.normal / len : glm::vec3(0, 1, 0);
    }
  }
  out.computeBounds();
  return std::nullopt;
}

}  // namespace engine
