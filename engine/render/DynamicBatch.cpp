#include "engine/render/DynamicBatch.h"

#include <epoxy/gl.h>

#include "engine/render/GlProgram.h"

namespace engine {

DynamicBatch::~DynamicBatch() {
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void DynamicBatch::begin() {
  opaqueUsed_ = 0;
  orderedUsed_ = 0;
  stream_.clear();
}

DynamicBatch::Group& DynamicBatch::fresh(std::vector<Group>& list, std::size_t& used,
                                         const BatchKey& key) {
  if (used == list.size()) list.emplace_back();
  Group& g = list[used++];
  g.key = key;
  g.indices.clear();
  g.objects = 0;
  g.firstIndex = 0;
  return g;
}

void DynamicBatch::append(Group& g, const MeshData& mesh, const glm::mat4& world, glm::vec4 color,
                          glm::vec2 uvScale, glm::vec2 uvOffset) {
  // The same sums the shader does for a renderer drawn alone, and the static batches do once.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
  const uint32_t tint = packColor(color);
  const auto base = static_cast<uint32_t>(stream_.size());
  for (const MeshVertex& v : mesh.vertices) {
    glm::vec3 n = normalMatrix * v.normal;
    const float len = glm::length(n);
    n = len > 0.f ? n / len : glm::vec3(0, 1, 0);
    stream_.push_back({glm::vec3(world * glm::vec4(v.position, 1.f)), n, v.uv * uvScale + uvOffset,
                       multiplyColors(v.color, tint)});
  }
  for (uint32_t i : mesh.indices) g.indices.push_back(base + i);
  ++g.objects;
}

void DynamicBatch::addOpaque(const BatchKey& key, const MeshData& mesh, const glm::mat4& world,
                             glm::vec4 color, glm::vec2 uvScale, glm::vec2 uvOffset) {
  // A frame has a handful of materials: a look along them beats hashing the texture's name.
  Group* g = nullptr;
  for (std::size_t i = 0; i < opaqueUsed_ && !g; ++i)
    if (opaque_[i].key == key) g = &opaque_[i];
  if (!g) g = &fresh(opaque_, opaqueUsed_, key);
  append(*g, mesh, world, color, uvScale, uvOffset);
}

void DynamicBatch::addInOrder(const BatchKey& key, const MeshData& mesh, const glm::mat4& world,
                              glm::vec4 color, glm::vec2 uvScale, glm::vec2 uvOffset) {
  Group* g = orderedUsed_ && ordered_[orderedUsed_ - 1].key == key
                 ? &ordered_[orderedUsed_ - 1]
                 : &fresh(ordered_, orderedUsed_, key);
  append(*g, mesh, world, color, uvScale, uvOffset);
}

void DynamicBatch::upload() {
  streamIndices_.clear();
  auto add = [&](Group& g) {
    g.firstIndex = streamIndices_.size();
    streamIndices_.insert(streamIndices_.end(), g.indices.begin(), g.indices.end());
  };
  for (std::size_t i = 0; i < opaqueUsed_; ++i) add(opaque_[i]);
  for (std::size_t i = 0; i < orderedUsed_; ++i) add(ordered_[i]);
  const auto vertexBytes = static_cast<GLsizeiptr>(stream_.size() * sizeof(BatchVertex));
  const auto indexBytes = static_cast<GLsizeiptr>(streamIndices_.size() * sizeof(uint32_t));
  // The buffers keep their size from frame to frame and grow when a frame needs more (by half
  // again, so a crowd that grows a little does not regrow them each frame): storage given anew
  // each frame costs a software driver fresh pages, faulted in, every frame. But a busy street
  // left behind, or a busy level before a quiet one, must not hold its size for the rest of the
  // session: once the frames have needed less than a quarter of it for kShrinkFrames in a row,
  // the storage is given back, on the CPU too, and sized anew for what they need now.
  const bool roomy = vertexBytes * 4 < vertexCapacity_ && indexBytes * 4 < indexCapacity_;
  roomyFrames_ = roomy ? roomyFrames_ + 1 : 0;
  const bool shrink = roomyFrames_ > kShrinkFrames;
  if (shrink) {
    roomyFrames_ = 0;
    vertexCapacity_ = indexCapacity_ = 0;
    stream_.shrink_to_fit();
    streamIndices_.shrink_to_fit();
    for (auto* list : {&opaque_, &ordered_})
      for (Group& g : *list) g.indices.shrink_to_fit();
  }
  if (stream_.empty()) {
    if (shrink && vbo_) {
      glBindBuffer(GL_ARRAY_BUFFER, vbo_);
      glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glBindVertexArray(vao_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
      glBindVertexArray(0);
      streamBytes_ = 0;
    }
    return;
  }
  if (!vao_) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
    vertexAttribute(0, 3, GL_FLOAT, false, stride, offsetof(BatchVertex, position));
    vertexAttribute(1, 3, GL_FLOAT, false, stride, offsetof(BatchVertex, normal));
    vertexAttribute(2, 2, GL_FLOAT, false, stride, offsetof(BatchVertex, uv));
    vertexAttribute(3, 4, GL_UNSIGNED_BYTE, true, stride, offsetof(BatchVertex, color));
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  if (vertexBytes > vertexCapacity_) {
    vertexCapacity_ = vertexBytes + vertexBytes / 2;
    glBufferData(GL_ARRAY_BUFFER, vertexCapacity_, nullptr, GL_STREAM_DRAW);
  }
  if (indexBytes > indexCapacity_) {
    indexCapacity_ = indexBytes + indexBytes / 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCapacity_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, stream_.data());
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, streamIndices_.data());
  glBindVertexArray(0);
  streamBytes_ = vertexCapacity_ + indexCapacity_;
}

void DynamicBatch::draw(const Group& group) const {
  if (group.indices.empty() || !vao_) return;
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(group.indices.size()), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(group.firstIndex * sizeof(uint32_t)));
}

}  // namespace engine
