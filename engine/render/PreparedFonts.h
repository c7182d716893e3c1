// PreparedFonts: the UI's font atlas, rasterised on a thread of its own while the window opens.
//
// Rasterising the UI font at its sizes is the dearest part of the renderer's start and needs no
// GL, so the app starts one before it opens the window and hands it to the Renderer
// (RendererOptions::fonts), which takes the atlas and the painter's fonts from it in place of
// building them itself. Only ImGui's atlas code runs on the thread; while it runs, no ImGui
// context may be current on another thread (ImGui counts its allocations in the current one),
// which holds in the app: the renderer makes its context after take().
#pragma once

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/UiPainter.h"

namespace engine {

class PreparedFonts {
 public:
  // Starts rasterising `ttf` at the painter's sizes at once.
  explicit PreparedFonts(std::filesystem::path ttf);
  ~PreparedFonts();  // waits for the thread when nobody took the atlas
  PreparedFonts(const PreparedFonts&) = delete;
  PreparedFonts& operator=(const PreparedFonts&) = delete;

  struct Fonts {
    std::unique_ptr<ImFontAtlas> atlas;  // built; must outlive every ImGui context using it
    UiPainter painter;                   // its fonts point into the atlas
    std::vector<std::string> errors;     // tagged lines for the log (a missing font file)
  };
  // Waits for the thread and hands the fonts over; once only.
  Fonts take();

 private:
  Fonts fonts_;
  std::thread thread_;
};

}  // namespace engine
