/*
 * Turns the bytes of a glTF binary into a Model and keeps the result for later callers.
 * loadModel() looks in its cache, then hands the bytes to readModel(), which has tinygltf parse
 * them and walks the node tree. walk() builds a part for a node with a mesh through appendMesh(),
 * then copies it, placed, into the whole through appendPlaced(). A problem met on the way is
 * thrown as a Fault, which readModel() turns into a reason string. The cache is shared between
 * threads under a mutex that is not held while a file is read.
 */
#include "engine/scene/Model.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <mutex>

#include "engine/scene/StaticBatch.h"

namespace engine {

namespace fs = std::filesystem;

// With several parts of one name the first in walk order wins. The pointer reaches into `parts`,
// so it holds only while this Model lives and that vector is left alone.
const ModelPart* Model::part(const std::string& name) const {
  for (const ModelPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

namespace {

// A car is a few thousand triangles; anything past this is not a model for this game, and
// refusing it keeps a corrupt count from asking for gigabytes.
constexpr std::size_t kMaxVertices = 1u << 20;

// glTF's axes to the engine's: X turned round (see Model.h).
const glm::mat4 kMirror = glm::scale(glm::mat4(1.f), glm::vec3(-1.f, 1.f, 1.f));

struct Fault {
  std::string reason;
};

// One accessor's elements as floats (normalised integers scaled to 0..1), checked against the
// buffer it reads from.
std::vector<float> readFloats(const tinygltf::Model& m, int index, int wantComponents,
                              const char* what) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size()))
    throw Fault{std::string(what) + ": no accessor " + std::to_string(index)};
  const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
  const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  // RGB is accepted where RGBA is wanted, for a COLOR_0 without alpha.
  if (comps != wantComponents && !(wantComponents == 4 && comps == 3))
    throw Fault{std::string(what) + ": expected " + std::to_string(wantComponents) +
                " components a vertex"};
  if (a.count > kMaxVertices) throw Fault{std::string(what) + ": too many elements"};
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
    throw Fault{std::string(what) + ": no buffer view"};
  const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size()))
    throw Fault{std::string(what) + ": no buffer"};
  const auto& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (size <= 0) throw Fault{std::string(what) + ": unknown component type"};
  const std::size_t element = static_cast<std::size_t>(size * comps);
  const std::size_t stride = v.byteStride ? v.byteStride : element;
  const std::size_t start = v.byteOffset + a.byteOffset;
  // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes at stride
  // 16 take 16 * 2 + 12 = 44 bytes, not 48. An empty accessor skips the test, since count - 1
  // would wrap round.
  if (a.count && (start + stride * (a.count - 1) + element > data.size() ||
                  a.byteOffset + stride * (a.count - 1) + element > v.byteLength))
    throw Fault{std::string(what) + ": reaches past the end of its buffer"};
  // Filled with 1 so that the alpha an RGB colour lacks reads as opaque.
  std::vector<float> out(a.count * static_cast<std::size_t>(wantComponents), 1.f);
  for (std::size_t i = 0; i < a.count; ++i)
    for (int c = 0; c < comps; ++c) {
      const unsigned char* p =
          data.data() + start + i * stride + static_cast<std::size_t>(c * size);
      float f = 0.f;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          std::memcpy(&f, p, 4);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          f = static_cast<float>(*p) / 255.f;
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t s;
          std::memcpy(&s, p, 2);
          f = static_cast<float>(s) / 65535.f;
          break;
        }
        default:
          throw Fault{std::string(what) + ": a component type it cannot hold"};
      }
      if (!std::isfinite(f)) throw Fault{std::string(what) + ": a number that is not finite"};
      out[i * static_cast<std::size_t>(wantComponents) + static_cast<std::size_t>(c)] = f;
    }
  return out;
}

// The indices stay counted from the primitive's own first vertex, and `vertices` is that
// primitive's vertex count. They are read as packed, since glTF gives index data no stride.
std::vector<uint32_t> readIndices(const tinygltf::Model& m, int index, std::size_t vertices) {
  if (index < 0 || index >= static_cast<int>(m.accessors.size()))
    throw Fault{"indices: no accessor " + std::to_string(index)};
  const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(index)];
  // appendMesh() steps through the list three at a time and reads idx[t + 2], so a count that is
  // not a multiple of 3 has to stop here.
  if (a.type != TINYGLTF_TYPE_SCALAR || a.count % 3 || a.count > 3 * kMaxVertices)
    throw Fault{"indices: expected three scalars a triangle"};
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
    throw Fault{"indices: no buffer view"};
  const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size()))
    throw Fault{"indices: no buffer"};
  const auto& data = m.buffers[static_cast<std::size_t>(v.buffer)].data;
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (size != 1 && size != 2 && size != 4) throw Fault{"indices: unknown component type"};
  const std::size_t start = v.byteOffset + a.byteOffset;
  if (start + a.count * static_cast<std::size_t>(size) > data.size() ||
      a.byteOffset + a.count * static_cast<std::size_t>(size) > v.byteLength)
    throw Fault{"indices: reach past the end of their buffer"};
  std::vector<uint32_t> out(a.count);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + i * static_cast<std::size_t>(size);
    uint32_t x = 0;
    if (size == 1) x = *p;
    if (size == 2) {
      uint16_t s;
      std::memcpy(&s, p, 2);
      x = s;
    }
    if (size == 4) std::memcpy(&x, p, 4);
    // appendMesh() indexes its vertices with these without another check. With 24 vertices, 23
    // passes and 24 is refused.
    if (x >= vertices) throw Fault{"indices: an index outside the vertices"};
    out[i] = x;
  }
  return out;
}

// A mesh's primitives, appended to `out` in the node's own frame, engine axes.
void appendMesh(const tinygltf::Model& m, const tinygltf::Mesh& mesh, MeshData& out,
                bool& twoSided) {
  for (const tinygltf::Primitive& prim : mesh.primitives) {
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
      throw Fault{"mesh '" + mesh.name + "': only triangles are drawn"};
    auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) throw Fault{"mesh '" + mesh.name + "': no POSITION"};
    const std::vector<float> p = readFloats(m, pos->second, 3, "POSITION");
    const std::size_t n = p.size() / 3;
    std::vector<float> normals, colours;
    if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
      normals = readFloats(m, it->second, 3, "NORMAL");
      if (normals.size() != p.size()) throw Fault{"NORMAL: not one a vertex"};
    }
    if (auto it = prim.attributes.find("COLOR_0"); it != prim.attributes.end()) {
      colours = readFloats(m, it->second, 4, "COLOR_0");
      if (colours.size() != n * 4) throw Fault{"COLOR_0: not one a vertex"};
    }
    glm::vec4 base(1.f);
    if (prim.material >= 0) {
      if (prim.material >= static_cast<int>(m.materials.size()))
        throw Fault{"mesh '" + mesh.name + "': no material " + std::to_string(prim.material)};
      const tinygltf::Material& mat = m.materials[static_cast<std::size_t>(prim.material)];
      const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
      if (f.size() == 4)
        base = glm::vec4(static_cast<float>(f[0]), static_cast<float>(f[1]),
                         static_cast<float>(f[2]), static_cast<float>(f[3]));
      // One double-sided material makes the whole part two-sided, because the flag is kept per
      // mesh and not per primitive.
      twoSided = twoSided || mat.doubleSided;
    }
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
      idx = readIndices(m, prim.indices, n);
    } else {
      if (n % 3) throw Fault{"mesh '" + mesh.name + "': vertices not a multiple of three"};
      for (uint32_t i = 0; i < n; ++i) idx.push_back(i);
    }
    if (out.vertices.size() + n > kMaxVertices) throw Fault{"too many vertices"};
    // Primitives share one vertex list, so indices are shifted by what is already there: after a
    // primitive of 24 vertices, index 0 of the next becomes 24.
    const auto first = static_cast<uint32_t>(out.vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
      MeshVertex v;
      // The normal is mirrored the same way below. The index order is kept, so mirroring reverses
      // the winding, which is what the engine's front faces expect.
      v.position = {-p[3 * i], p[3 * i + 1], p[3 * i + 2]};
      if (!normals.empty()) {
        const glm::vec3 nn(-normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        v.normal = glm::length(nn) > 1e-6f ? glm::normalize(nn) : glm::vec3(0, 1, 0);
      }
      const glm::vec4 c = colours.empty() ? glm::vec4(1.f)
                                          : glm::vec4(colours[4 * i], colours[4 * i + 1],
                                                      colours[4 * i + 2], colours[4 * i + 3]);
      // The material's colour is baked into the vertex, so drawing needs no material: red 0.5
      // times a factor of 0.5 gives 0.25, packed as 64.
      v.color = packColor(c * base);
      v.uv = {v.position.x, v.position.z};
      out.vertices.push_back(v);
    }
    for (std::size_t t = 0; t < idx.size(); t += 3) {
      if (normals.empty()) {
        // No normals given: each corner takes its face's, so the model reads flat-shaded. The
        // engine's front faces wind the other way round their normal (Mesh.h).
        MeshVertex& a = out.vertices[first + idx[t]];
        const glm::vec3 e = glm::cross(out.vertices[first + idx[t + 1]].position - a.position,
                                       out.vertices[first + idx[t + 2]].position - a.position);
        // The triangle (0,0,0), (1,0,0), (0,1,0) faces +Z in the file. Mirrored, its edges are
        // (-1,0,0) and (0,1,0), whose cross product is -Z, and the minus sign restores +Z. A
        // triangle without area sets no normal, and a vertex shared by several faces ends with the
        // last one's.
        if (glm::length(e) > 1e-9f)
          for (int k = 0; k < 3; ++k) out.vertices[first + idx[t + k]].normal = -glm::normalize(e);
      }
      for (int k = 0; k < 3; ++k) out.indices.push_back(first + idx[t + k]);
    }
  }
}

// A node's frame relative to its parent, in glTF's axes. A full matrix wins; otherwise the result
// is translation * rotation * scale, so a point is scaled first and moved last. A field of another
// length counts as absent.
glm::mat4 nodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[i]);
    return m;
  }
  glm::mat4 m(1.f);
  if (node.translation.size() == 3)
    m = glm::translate(m, glm::vec3(static_cast<float>(node.translation[0]),
                                    static_cast<float>(node.translation[1]),
                                    static_cast<float>(node.translation[2])));
  // glTF stores a quaternion as x, y, z, w while glm's constructor takes w first, hence index 3 in
  // front.
  if (node.rotation.size() == 4)
    m *= glm::mat4_cast(
        glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                  static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
  if (node.scale.size() == 3)
    m = glm::scale(m,
                   glm::vec3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                             static_cast<float>(node.scale[2])));
  return m;
}

void appendPlaced(const MeshData& part, const glm::mat4& place, MeshData& whole) {
  // The inverse transpose keeps normals square to their surface under uneven scale: with scale (2,
  // 1, 1), the direction (1, 1, 0) becomes (0.5, 1, 0) before normalising, where the plain matrix
  // would give (2, 1, 0).
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(place)));
  const auto first = static_cast<uint32_t>(whole.vertices.size());
  for (MeshVertex v : part.vertices) {
    v.position = glm::vec3(place * glm::vec4(v.position, 1.f));
    v.normal = glm::normalize(normals * v.normal);
    whole.vertices.push_back(v);
  }
  for (uint32_t i : part.indices) whole.indices.push_back(first + i);
}

// Goes depth first, a node before its children, and `parts` is filled in that order. `parent` is
// the product of the frames above this node.
void walk(const tinygltf::Model& m, int index, const glm::mat4& parent, Model& out, int depth) {
  if (index < 0 || index >= static_cast<int>(m.nodes.size()))
    throw Fault{"a node that is not there"};
  // This also ends the recursion when a node lists itself or an ancestor as a child.
  if (depth > 64) throw Fault{"nodes nested deeper than 64 levels"};
  const tinygltf::Node& node = m.nodes[static_cast<std::size_t>(index)];
  // The node's frame in glTF's axes, then seen in the engine's: mirror, frame, mirror back.
  const glm::mat4 gltfPlace = parent * nodeMatrix(node);
  if (node.mesh >= 0) {
    if (node.mesh >= static_cast<int>(m.meshes.size()))
      throw Fault{"node '" + node.name + "': no mesh " + std::to_string(node.mesh)};
    ModelPart part;
    part.name = node.name;
    // appendMesh() has already mirrored the vertices, so the right-hand mirror undoes that, the
    // frame applies, and the left one mirrors the result: a node at x = 2 lands at x = -2.
    part.place = kMirror * gltfPlace * kMirror;
    appendMesh(m, m.meshes[static_cast<std::size_t>(node.mesh)], part.mesh, part.twoSided);
    part.mesh.computeBounds();
    appendPlaced(part.mesh, part.place, out.whole);
    out.twoSided = out.twoSided || part.twoSided;
    out.parts.push_back(std::move(part));
  }
  // Children get the unmirrored frame, because nodeMatrix() works in glTF's axes and the two must
  // not be mixed down the tree.
  for (int child : node.children) walk(m, child, gltfPlace, out, depth + 1);
}

}  // namespace

// An empty result means success. `out` is cleared first and again when a Fault stops the walk, so
// no half-built model comes back beside a reason.
std::optional<std::string> readModel(const std::vector<unsigned char>& bytes, Model& out) {
  out = Model{};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0)
    return std::string("not a glTF binary (no 'glTF' header)");
  tinygltf::TinyGLTF loader;
  // Pictures are not read: the cars are painted through their vertices and materials.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                           const unsigned char*, int, void*) { return true; },
                        nullptr);
  tinygltf::Model m;
  std::string err, warn;
  if (!loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
                                   static_cast<unsigned int>(bytes.size()), "")) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    return err.empty() ? std::string("cannot read the glTF binary") : err;
  }
  try {
    if (m.scenes.empty()) {
      for (std::size_t i = 0; i < m.nodes.size(); ++i)
        walk(m, static_cast<int>(i), glm::mat4(1.f), out, 0);
    } else {
      const int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
      if (scene >= static_cast<int>(m.scenes.size()))
        return std::string("no scene ") + std::to_string(scene);
      for (int n : m.scenes[static_cast<std::size_t>(scene)].nodes)
        walk(m, n, glm::mat4(1.f), out, 0);
    }
  } catch (const Fault& f) {
    out = Model{};
    return f.reason;
  }
  if (out.whole.indices.empty()) {
    out = Model{};
    return std::string("no triangles");
  }
  out.whole.computeBounds();
  return std::nullopt;
}

fs::path modelFile(const fs::path& sceneFile, const std::string& name) {
  std::string rel = name;
  if (rel.rfind("assets/", 0) == 0) rel = rel.substr(7);
  fs::path dir = sceneFile.parent_path();
  for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
    if (d.filename() == "scenes") return d.parent_path() / "assets" / rel;
    // A root folder is its own parent, so without this the climb would not end. A relative path
    // ends by becoming empty.
    if (d == d.parent_path()) break;
  }
  // A scene file outside any scenes/ folder (a test's) finds its models beside it.
  return dir / "assets" / rel;
}

// A hit needs the same path, size and time, so a file saved again is read again, while holders of
// the old model keep it alive through their pointer. Failures are not stored, so the next call
// tries the file anew.
std::shared_ptr<const Model> loadModel(const fs::path& file, std::string& error) {
  struct Entry {
    uintmax_t size = 0;
    fs::file_time_type time;
    std::shared_ptr<const Model> model;
  };
  static std::mutex lock;
  static std::map<std::string, Entry> cache;
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // Tested before `ec`, because a missing file can set that as well and would then get the vaguer
  // message.
  if (st.type() == fs::file_type::not_found) {
    error = "no model file '" + file.generic_string() + "'";
    return nullptr;
  }
  if (ec || !fs::is_regular_file(st)) {
    error = "cannot read the model file '" + file.generic_string() + "'" +
            (ec ? ": " + ec.message() : "");
    return nullptr;
  }
  const uintmax_t size = fs::file_size(file, ec);
  const fs::file_time_type time = fs::last_write_time(file, ec);
  const std::string key = file.lexically_normal().generic_string();
  {
    // The lock ends with this block, so parsing one model does not hold up other threads. Two of
    // them may read the same file at once; the later store replaces the earlier, and both models
    // stay valid.
    std::lock_guard<std::mutex> g(lock);
    auto it = cache.find(key);
    if (it != cache.end() && it->second.size == size && it->second.time == time)
      return it->second.model;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read the model file '" + file.generic_string() + "'";
    return nullptr;
  }
  auto model = std::make_shared<Model>();
  if (auto e = readModel(bytes, *model)) {
    error = "model '" + file.generic_string() + "': " + *e;
    return nullptr;
  }
  std::lock_guard<std::mutex> g(lock);
  cache[key] = {size, time, model};
  return model;
}

}  // namespace engine
