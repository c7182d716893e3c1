// Renderer: the engine module that draws the scene and its UI into the window (frame step 8).
//
// Each frame it looks through the active objects for the first live Camera, DirectionalLight and
// SceneLighting and every live MeshRenderer. Static renderers are merged into a few big buffers
// (see StaticBatch.h), redone only when they change; the others, skipped when outside the view,
// are merged each frame by material into a few streamed draws (DynamicBatch.h). Then the blob
// shadows in one draw, the UI of every Canvas (Dear ImGui draw lists, a real TTF font) and, when
// on, the debug overlay with the frame's draw calls, triangles and times. F3 toggles the overlay.
//
// From the second frame on (the splash is up by then; with openOnBackdrop, once the opening frames
// are over) it warms up, a little each frame: it reads
// every picture under assets/ and draws each program and state combination it uses once, out of
// sight, so that no driver compiles a shader variant in a level's first frame (warmedUp()).
//
// The app, once per frame:
//   window.pumpEvents();  engine.runFrame(dt);  window.swap();
// with the renderer made after the window (it needs its GL context) and added with addModule().
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Png.h"
#include "engine/render/UiPainter.h"

namespace engine {

class Window;
class PreparedFonts;

struct RendererOptions {
  std::filesystem::path assets;  // where texture paths are looked up (the game's assets/)
  std::filesystem::path font;    // the UI font; empty: assets/fonts/DejaVuSans.ttf
  bool overlay = false;          // the debug overlay from the start
  // The UI font rasterised ahead (PreparedFonts.h); null: rasterised here, from `font`.
  std::shared_ptr<PreparedFonts> fonts = nullptr;
  // Where the linked GL programs are kept between runs (ProgramCache.h); empty: compiled each run.
  std::filesystem::path programCache = {};
  // A frame of a scene with a camera that comes before the warm-up is done shows the loading
  // cover instead (covering()): on a first start, with nothing compiled yet, the first frame of a
  // level would otherwise wait for every program and driver variant it draws with.
  bool coverUntilWarm = false;
  // The first frame shows the scene's backdrop alone, cleared in its colour: the loading cover's
  // while it covers, else the UI's (UiPainter::backdrop: a splash's background), else the
  // camera's background. A clear needs no GL program, and on a first start the driver builds
  // every program, and a variant of it for each kind of texture, at its first draw. The UI's
  // program and font come with the next frame (or prepareUi()), then each texture the UI draws
  // with is drawn once out of sight, one a frame, the backdrop still showing; then the frames are
  // drawn in full (opening()). The 3D warm-up waits until then.
  bool openOnBackdrop = false;
};

// What the last frame cost. Draw calls count every GL draw of the frame.
struct RenderStats {
  int drawCalls = 0;       // all of them
  int sceneDrawCalls = 0;  // meshes and shadows
  int uiDrawCalls = 0;     // UI and overlay
  long long triangles = 0;
  int staticObjects = 0;  // merged into...
  int staticBatches = 0;  // ...this many buffers
  int dynamicObjects = 0;
  int culled = 0;        // dynamic renderers outside the view
  int dynamicDraws = 0;  // the draws the visible ones took (merged by material, big meshes alone)
  int shadows = 0;       // blob shadows drawn
  double cpuMs = 0;      // time spent in render() on the CPU, including waiting for the driver
  double frameMs = 0;    // time from the previous frame's render() to this one's
};

// What the renderer holds, in bytes, counted as it creates each buffer and texture: what it has
// handed to GL (under a software rasteriser that is the process's own memory, and a GPU driver
// keeps a copy of most of it too) and the CPU copies it keeps beside.
struct RenderMemory {
  long long staticBuffers = 0;  // the merged static batches, vertices and indices
  long long meshBuffers = 0;    // the built-in shapes and renderers' own meshes
  long long streamBuffers = 0;  // shadows and UI, refilled each frame (as last filled)
  long long textures = 0;       // the pictures, mipmaps included
  long long fontAtlas = 0;      // the UI font's texture
  long long cpuMeshes = 0;      // renderers' own meshes kept on the CPU (bounds, shadows)
  long long cpuFontAtlas = 0;   // the font atlas's pixels and font files still held on the CPU
  int staticBatches = 0;
  int customMeshes = 0;
  int textureCount = 0;
  glm::ivec2 atlasSize{0};
  long long total() const {
    return staticBuffers + meshBuffers + streamBuffers + textures + fontAtlas + cpuMeshes +
           cpuFontAtlas;
  }
};

class Renderer : public EngineModule {
 public:
  // Needs the window's context current. Throws WindowError when the shaders do not build.
  Renderer(Engine& engine, Window& window, RendererOptions options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Builds the UI's program and uploads its font now rather than at the second frame (see
  // openOnBackdrop; without it they are built with the renderer). Throws WindowError when the
  // program does not build.
  void prepareUi();
  // Builds the 3D programs now rather than at the first frame with a camera (the app asks once
  // its first frame is shown). Throws WindowError when they do not build.
  void prepareScene();

  void input() override;  // F3
  void render() override;
  void sceneReplaced() override;

  // Draws the current state of the scene again and writes it as a PNG (the frame the player
  // sees). False, with the reason in `error`, when the file cannot be written.
  bool screenshot(const std::filesystem::path& file, std::string* error = nullptr);
  // The same picture, kept in memory.
  Pixels capture();

  // Something drawn over the whole UI each frame (a full-screen video, say), with the UI's fonts.
  using TopPainter = std::function<void(ImDrawList&, glm::vec2 screen, const UiPainter& fonts)>;
  void setTopPainter(TopPainter painter);

  const RenderStats& stats() const;
  RenderMemory memory() const;
  // Every program and state combination drawn once, every picture under assets/ read (which
  // the frames after the first do, a little each; see Renderer.cpp).
  bool warmedUp() const;
  // The scene the next frame would show is not there yet (a first scene still loading): the
  // frames show the loading cover until it is.
  void setLoading(bool loading);
  // The last frame showed the loading cover, the scene and its UI not drawn (see coverUntilWarm).
  bool covering() const;
  // The frames still show the backdrop alone (openOnBackdrop): the UI's program, font or a
  // texture it draws with is not built yet.
  bool opening() const;
  bool overlay() const;
  void setOverlay(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
