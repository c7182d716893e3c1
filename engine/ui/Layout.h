// UI layout: where each widget sits on the screen, and which button a pointer is over.
//
// A UI tree hangs below an object carrying a Canvas. Each widget object carries a UIRect:
// anchors (fractions of the parent's rectangle, (0,0) top left, (1,1) bottom right) and offsets
// in reference pixels from those anchors. The canvas scales reference pixels to window pixels so
// that the same layout fits any window, from a phone held sideways to a desktop monitor.
// Everything here is pure arithmetic on the scene: it runs headless and is what the renderer
// draws and what pointers hit.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

class Button;

// A rectangle in window pixels, origin top left, y down.
struct Rect {
  glm::vec2 min{0.f}, max{0.f};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

class Canvas : public Component {
  TAXI_COMPONENT(Canvas)

 public:
  glm::vec2 referenceResolution{1280.f, 720.f};
  // 0 scales with the window's width, 1 with its height, between them a blend (in log space).
  float matchHeight = 1.f;
  int order = 0;  // canvases draw and take pointers in this order, higher on top

  // Window pixels per reference pixel for a window of this size.
  float scale(glm::vec2 screenSize) const;
};

class UIRect : public Component {
  TAXI_COMPONENT(UIRect)

 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 offsetMin{-50.f, -50.f};  // reference pixels from the anchors
  glm::vec2 offsetMax{50.f, 50.f};
};

// The window-pixel rectangle of a widget: its UIRect inside its parents' rectangles, up to its
// Canvas (which covers the whole window). Empty when the object has no UIRect or no Canvas above.
std::optional<Rect> screenRect(const SceneObject& widget, glm::vec2 screenSize);

// The same rectangle for a widget asked for every frame (the driving controls' pedals): the
// widget's chain up to its canvas is looked up once, again after the scene's tree changes, and
// only the arithmetic runs on each call, so the answer follows the screen size and the current
// values of the UIRects and the canvas exactly as screenRect() does.
class WidgetRect {
 public:
  std::optional<Rect> get(const SceneObject& widget, glm::vec2 screenSize);

 private:
  void lookUp(const SceneObject& widget);

  const SceneObject* widget_ = nullptr;
  uint64_t treeVersion_ = 0;
  const Canvas* canvas_ = nullptr;    // null: no canvas above, no rectangle
  bool whole_ = false;                // the widget is its canvas: the whole window
  std::vector<const UIRect*> chain_;  // below the canvas down to the widget; null: no UIRect
  glm::vec2 scaleScreen_{-1.f}, scaleReference_{-1.f};
  float scaleMatch_ = -1.f, scale_ = 1.f;
};

// The topmost active, interactable button whose rectangle holds the point: the highest canvas
// order first, then later objects in the tree (drawn later, so on top) before earlier ones.
Button* hitTest(const Engine& engine, glm::vec2 point, glm::vec2 screenSize);

// Turns pointers into button presses each frame (step 1): a button goes down under a pointer,
// stays held while that pointer stays on it, and clicks when the pointer is released inside it.
// Mouse and touch behave the same.
class UISystem : public EngineModule {
 public:
  explicit UISystem(Engine& engine) : engine_(engine) {}
  void input() override;
  void sceneReplaced() override;

 private:
  Engine& engine_;
  struct Press {
    int pointer;
    Ref<Button> button;
  };
  std::vector<Press> presses_;
};

}  // namespace engine
