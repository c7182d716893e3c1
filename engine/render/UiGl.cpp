/*
 * Uploads ImGui's font atlas as a GL texture and draws ImGui's lists with one program, one vertex
 * array and a pair of stream buffers. The constructor must run with a GL context current, and
 * uploadFonts() has to come before a draw that uses the atlas, because it stores the texture id
 * that the draw commands carry back. Drawing sets the UI state, refills the buffers for each list,
 * then issues its commands under their own clip rectangles. Where the program could not be made,
 * drawing and warming up do nothing.
 */
#include "engine/render/UiGl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/render/GlProgram.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Shaders.h"

namespace engine {

namespace {

// Records where position, texture coordinate and colour lie, starting at `firstVertex`. GL stores
// these pointers in the bound vertex array and ties them to the bound GL_ARRAY_BUFFER, so both
// must be bound first.
void pointAttributes(std::size_t firstVertex) {
  const std::size_t base = firstVertex * sizeof(ImDrawVert);
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(ImDrawVert, uv)));
  // GL_TRUE scales the colour bytes to 0..1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(base + offsetof(ImDrawVert, col)));
}

// The state every UI draw runs in: blended over the frame, no depth, clipped.
void uiState(glm::ivec2 fb) {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that an opaque frame stays opaque: 0.5 drawn over 1 gives 0.5 + 1
  // * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fb.x, fb.y);
}

}  // namespace

// A failed program leaves its reason in error_ and the other GL names at 0, which the destructor
// then skips.
UiGl::UiGl(ProgramCache& programs) {
  program_ = programs.program(kUiShader.vertex, kUiShader.fragment, error_);
  if (!program_) return;
  projection_ = glGetUniformLocation(program_, "uProjection");
  texture_ = glGetUniformLocation(program_, "uTexture");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // This binding is kept in the vertex array itself, so the array has to be bound before it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  pointAttributes(0);
  glBindVertexArray(0);
}

UiGl::~UiGl() {
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

void UiGl::uploadFonts(ImFontAtlas& atlas) {
  // The atlas is coverage only: one byte a texel, read as white with that alpha (what ImGui's own
  // RGBA conversion would store, at a quarter of the size). ImGui's CPU copy goes once uploaded.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0, texelBytes = 1;
  // A second call refills the same texture, so its id stays valid.
  if (!fontTexture_) glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
  // WebGL2 has no texture swizzle: the browser gets ImGui's own white RGBA texels.
  atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
  texelBytes = 4;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
#else
  atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  // GL copies the texels during this call; `pixels` points into the atlas's own memory, which is
  // freed below.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
#endif
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // ImGui hands this id back in each command's TextureId, and draw() casts it to a GL name again.
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(fontTexture_)));
  // Built once: the pixels and what they were built from (the TTF file, the sizes' settings) are
  // not needed again; the glyphs' metrics stay.
  atlas.ClearTexData();
  atlas.ClearInputData();
  atlasSize_ = {w, h};
  fontBytes_ = static_cast<long long>(w) * h * texelBytes;
}

// With an identity matrix the quad's corners at -1 and 1 fill the viewport, here at most 8 by 8
// pixels. The viewport stays that small afterwards; draw() sets its own.
void UiGl::warmUp(const std::vector<unsigned>& textures, glm::ivec2 fb) {
  if (!program_ || fb.x <= 0 || fb.y <= 0) return;
  uiState({std::min(fb.x, 8), std::min(fb.y, 8)});
  glScissor(0, 0, 8, 8);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUseProgram(program_);
  glUniformMatrix4fv(projection_, 1, GL_FALSE, identity);
  glUniform1i(texture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  const ImU32 white = IM_COL32(255, 255, 255, 255);
  const ImDrawVert quad[4] = {{ImVec2(-1, -1), ImVec2(0, 0), white},
                              {ImVec2(1, -1), ImVec2(1, 0), white},
                              {ImVec2(1, 1), ImVec2(1, 1), white},
                              {ImVec2(-1, 1), ImVec2(0, 1), white}};
  const ImDrawIdx indices[6] = {0, 1, 2, 0, 2, 3};
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
  pointAttributes(0);
  // ImDrawIdx is 16 or 32 bits wide, depending on how ImGui is configured.
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  auto drawWith = [&](GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, 6, indexType, nullptr);
  };
  for (unsigned t : textures) drawWith(t);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

int UiGl::draw(const ImDrawData& data, glm::ivec2 fb) {
  if (!program_ || fb.x <= 0 || fb.y <= 0 || data.CmdListsCount == 0) return 0;
  uiState(fb);

  // Draw data are in the display's coordinates (pixels here, scale 1).
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Column by column, maps the display to clip space with y turned over. For 1280x720 at the
  // origin, x = 1280 gives 1280 * 2/1280 - 1 = 1, y = 0 gives 1 and y = 720 gives -1.
  const float ortho[16] = {
      2.f / (r - l),     0, 0,  0, 0, 2.f / (t - b), 0, 0, 0, 0, -1.f, 0, (r + l) / (l - r),
      (t + b) / (b - t), 0, 1.f};
  glUseProgram(program_);
  glUniformMatrix4fv(projection_, 1, GL_FALSE, ortho);
  glUniform1i(texture_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const float sx = static_cast<float>(fb.x) / data.DisplaySize.x;
  const float sy = static_cast<float>(fb.y) / data.DisplaySize.y;
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;

  int calls = 0;
  streamBytes_ = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    // Each list replaces the last one's data, so the largest list counts, not the sum. With
    // 20-byte vertices and 2-byte indices, 400 vertices and 600 indices make 9200 bytes.
    streamBytes_ = std::max<long long>(
        streamBytes_, static_cast<long long>(list->VtxBuffer.Size) * sizeof(ImDrawVert) +
                          static_cast<long long>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    // No real offset, so a list's first command sets the attributes even at offset 0; the previous
    // list may have left them elsewhere.
    unsigned boundOffset = ~0u;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      // Large lists restart their indices; ES 3.0 has no base-vertex draw, so move the attributes.
      if (cmd.VtxOffset != boundOffset) {
        pointAttributes(cmd.VtxOffset);
        boundOffset = cmd.VtxOffset;
      }
      const float x0 = (cmd.ClipRect.x - l) * sx, y0 = (cmd.ClipRect.y - t) * sy;
      const float x1 = (cmd.ClipRect.z - l) * sx, y1 = (cmd.ClipRect.w - t) * sy;
      // A negative width or height would be a GL error in glScissor, and an empty one shows
      // nothing.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL counts the scissor box from the bottom: in a frame 720 high, a clip from y = 100 to 300
      // starts at 720 - 300 = 420 and is 200 high.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fb.y) - y1),
                static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<uintptr_t>(cmd.TextureId)));
      // IdxOffset counts indices, while GL wants a byte offset into the bound element buffer.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                     reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
      ++calls;
    }
  }
  // Left on, the last clip rectangle would also cut later clears and draws.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  return calls;
}

}  // namespace engine
