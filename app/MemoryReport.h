// MemoryReport: `--report-memory`, one line on standard error as the game exits, saying where the
// memory of the run went: the scene's objects and components (switched-off ones too: the level
// scene holds all three levels), the mesh data the scene's renderers carry, and in the window what
// the renderer holds in GL and beside it (see engine::RenderMemory). bench/memory reads it.
//
//   [memory] scene=GamePlay objects=... components=... meshRenderers=... meshData=... gl.static=...
//            ... part:Levels/Level2=OBJECTS/ACTIVE/COMPONENTS/MESHDATA ...
#pragma once

#include <string>

namespace engine {
class Engine;
class Renderer;
}  // namespace engine

namespace app {

// The line, without its newline; `renderer` is null headless.
std::string memoryReport(const engine::Engine& engine, const engine::Renderer* renderer);

}  // namespace app
