// UiGl: draws Dear ImGui's draw data with our own small GL program (the ES 3.0 subset, like the
// 3D shaders), blended over the frame. Also holds the font atlas texture.
#pragma once

#include <imgui.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

class ProgramCache;

class UiGl {
 public:
  // Its program comes from `programs`.
  explicit UiGl(ProgramCache& programs);
  ~UiGl();
  UiGl(const UiGl&) = delete;
  UiGl& operator=(const UiGl&) = delete;

  bool ok() const { return program_ != 0; }
  const std::string& error() const { return error_; }

  // Uploads the built atlas (one byte a texel) and tells ImGui its texture; ImGui's CPU copy of
  // the pixels and the atlas's input (the font file's data) are freed.
  void uploadFonts(ImFontAtlas& atlas);
  // Returns the draw calls made.
  int draw(const ImDrawData& data, glm::ivec2 framebuffer);

  // One small quad with each of `textures`, in the state draw() uses, into the corner of the
  // bound framebuffer (see the renderer's warm-up and its opening frames).
  void warmUp(const std::vector<unsigned>& textures, glm::ivec2 framebuffer);

  // The font atlas's texture (0 before uploadFonts()): text and plain rectangles draw with it.
  unsigned fontTexture() const { return fontTexture_; }
  // The font texture's size and bytes in GL, and what the last draw put in the stream buffers.
  glm::ivec2 atlasSize() const { return atlasSize_; }
  long long fontBytes() const { return fontBytes_; }
  long long streamBytes() const { return streamBytes_; }

 private:
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, fontTexture_ = 0;
  int projection_ = -1, texture_ = -1;
  glm::ivec2 atlasSize_{0};
  long long fontBytes_ = 0, streamBytes_ = 0;
  std::string error_;
};

}  // namespace engine
