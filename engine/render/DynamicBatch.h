// DynamicBatch: the moving renderers of one frame, merged into a few draws.
//
// A city frame has a hundred and more small moving meshes (a car's parts, people's limbs, the
// route's arrows, the traffic), and one draw call each costs more on a phone's driver than the
// few dozen triangles each of them has. So each frame the renderer hands every visible moving
// renderer to this batch, which transforms its vertices to world space on the CPU, bakes its
// colour, texture offset and tiling into them as the static batches do (StaticBatch.h), and
// streams all of them in one buffer: one draw per material (texture, sidedness, glow) for the
// opaque ones. Blended ones keep their far-to-near order: they are kept as given and only a run
// of neighbours of one material shares a draw, which draws their triangles in the same order.
//
// Meshes bigger than kMaxVertices are not worth moving through the CPU each frame: fits() says
// no and the renderer draws them on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "engine/scene/StaticBatch.h"

namespace engine {

class DynamicBatch {
 public:
  static constexpr std::size_t kMaxVertices = 2048;
  // Frames in a row that need under a quarter of the stream's size before it is given back.
  static constexpr int kShrinkFrames = 120;

  struct Group {
    BatchKey key;
    std::vector<uint32_t> indices;  // into the frame's one vertex stream
    int objects = 0;
    // Where the group's indices sit in the frame's stream, once uploaded.
    std::size_t firstIndex = 0;
  };

  DynamicBatch() = default;
  ~DynamicBatch();
  DynamicBatch(const DynamicBatch&) = delete;
  DynamicBatch& operator=(const DynamicBatch&) = delete;

  static bool fits(const MeshData& mesh) { return mesh.vertices.size() <= kMaxVertices; }

  // Empties the groups for a new frame, keeping their memory.
  void begin();
  // An opaque renderer: joins the group of its material, wherever that is in the frame.
  void addOpaque(const BatchKey& key, const MeshData& mesh, const glm::mat4& world, glm::vec4 color,
                 glm::vec2 uvScale, glm::vec2 uvOffset);
  // A blended one, after the one before it in drawing order: it joins the last group only when
  // that is of the same material.
  void addInOrder(const BatchKey& key, const MeshData& mesh, const glm::mat4& world,
                  glm::vec4 color, glm::vec2 uvScale, glm::vec2 uvOffset);

  std::span<const Group> opaque() const { return {opaque_.data(), opaqueUsed_}; }
  std::span<const Group> ordered() const { return {ordered_.data(), orderedUsed_}; }

  // Streams every group's vertices and indices into the one buffer (GL context current).
  void upload();
  // Draws one uploaded group with whatever program and state are bound.
  void draw(const Group& group) const;
  // Bytes the stream buffers hold in GL.
  long long streamBytes() const { return streamBytes_; }

 private:
  void append(Group& g, const MeshData& mesh, const glm::mat4& world, glm::vec4 color,
              glm::vec2 uvScale, glm::vec2 uvOffset);
  Group& fresh(std::vector<Group>& list, std::size_t& used, const BatchKey& key);

  // Groups are kept between frames for their memory; only the first `used` are this frame's.
  std::vector<Group> opaque_, ordered_;
  std::size_t opaqueUsed_ = 0, orderedUsed_ = 0;
  // Every group's vertices, in world space with their renderers' materials baked in, written
  // where they are made: only the indices are gathered by group at the upload.
  std::vector<BatchVertex> stream_;
  std::vector<uint32_t> streamIndices_;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
  long long streamBytes_ = 0;
  long long vertexCapacity_ = 0, indexCapacity_ = 0;  // the buffers' sizes, in bytes
  int roomyFrames_ = 0;  // frames in a row that needed under a quarter of them
};

}  // namespace engine
