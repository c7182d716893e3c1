// UiPainter: draws the scene's UI (every Canvas tree) into a Dear ImGui draw list.
//
// For each active Canvas, in canvas order, the tree is walked depth first: an object's Image
// (its colour, its texture if any, tinted by its Button's look: normal, held, not interactable) and
// then its TextLabel (size scaled with the canvas, colour, alignment, wrapping inside its
// rectangle), then its children, so later siblings lie on top. Switched-off objects and disabled
// widgets draw nothing. Rectangles come from screenRect(). CPU only: the renderer turns the draw
// list into GL calls, and tests read the vertices directly.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

namespace engine {

// A texture for an Image by its file under assets/; null for plain colour.
using UiTextureLookup = std::function<ImTextureID(const std::string& path)>;

class UiPainter {
 public:
  // Adds the UI font at a few pixel sizes to the atlas (before it is built). Without the file
  // ImGui's small built-in font is used and the reason goes to logError.
  void loadFonts(ImFontAtlas& atlas, const std::filesystem::path& ttf,
                 const std::function<void(const std::string&)>& logError);
  // The loaded size best suited to text of `pixels` height: the smallest not below it.
  ImFont* font(float pixels) const;

  // Draws every canvas of the scene.
  void paint(const Engine& engine, glm::vec2 screenSize, ImDrawList& list,
             const UiTextureLookup& textures) const;

  // The colour of the UI's backdrop: the first thing paint() would draw, when it is a plain,
  // opaque Image over the whole screen (a splash's background, say). A frame cleared in it shows
  // what the UI shows under everything else, without a single draw; empty when the UI has none.
  std::optional<Color> backdrop(const Engine& engine, glm::vec2 screenSize) const;

  // One label in its rectangle, `scale` window pixels per reference pixel.
  void paintLabel(const TextLabel& label, const Rect& rect, float scale, ImDrawList& list) const;
  // The box the label's text covers when painted so (each line a font height tall, as wide as its
  // glyphs advance); empty when nothing would be drawn. Layout checks compare it with the
  // label's rectangle to find text that spills out.
  std::optional<Rect> textBounds(const TextLabel& label, const Rect& rect, float scale) const;

 private:
  struct Line {
    const char *begin, *end;
    glm::vec2 at;  // top left, window pixels
    float width;
  };
  // Where each line of the label goes: the text cut at its line breaks and, when it wraps, where
  // it no longer fits; the block centred on the rectangle's height and each line aligned.
  std::vector<Line> layoutLabel(const TextLabel& label, const Rect& rect, float px,
                                ImFont* font) const;
  void paintTree(const SceneObject& o, glm::vec2 screen, float scale, ImDrawList& list,
                 const UiTextureLookup& textures) const;

  std::vector<ImFont*> fonts_;  // ascending sizes
};

ImU32 toImColor(const Color& c);

}  // namespace engine
