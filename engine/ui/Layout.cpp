#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Errors.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {

// The nearest object at or above `o` that carries a Canvas; null when there is none.
const SceneObject* canvasOf(const SceneObject& o, const Canvas** canvas) {
  for (const SceneObject* at = &o; at; at = at->parent())
    if (auto* c = at->getComponent<Canvas>()) {
      *canvas = c;
      return at;
    }
  return nullptr;
}

// The rectangle of `o` given the one of its parent: its UIRect's anchors pick points of the
// parent, its offsets (reference pixels) move away from them. An object without a UIRect (a plain
// grouping object) takes its parent's rectangle.
Rect place(const UIRect* r, const Rect& parent, float scale) {
  if (!r) return parent;
  const glm::vec2 size = parent.size();
  return Rect{parent.min + r->anchorMin * size + r->offsetMin * scale,
              parent.min + r->anchorMax * size + r->offsetMax * scale};
}

Rect place(const SceneObject& o, const Rect& parent, float scale) {
  return place(o.getComponent<UIRect>(), parent, scale);
}

Rect rectBelow(const SceneObject& canvasObject, const SceneObject& widget, float scale,
               glm::vec2 screenSize) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* at = &widget; at != &canvasObject; at = at->parent()) chain.push_back(at);
  Rect r{{0.f, 0.f}, screenSize};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = place(**it, r, scale);
  return r;
}

bool pressable(const Button& b) { return b.interactable && b.activeAndEnabled(); }

}  // namespace

TAXI_DESCRIBE(Canvas) {
  d.field("referenceResolution", &Canvas::referenceResolution);
  d.field("matchHeight", &Canvas::matchHeight);
  d.field("order", &Canvas::order);
}

TAXI_DESCRIBE(UIRect) {
  d.field("anchorMin", &UIRect::anchorMin);
  d.field("anchorMax", &UIRect::anchorMax);
  d.field("offsetMin", &UIRect::offsetMin);
  d.field("offsetMax", &UIRect::offsetMax);
}

float Canvas::scale(glm::vec2 screenSize) const {
  // A zero-sized window (minimised) or a careless reference size must not make NaNs that
  // reach every rectangle; one window pixel per reference pixel is the harmless answer.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 ||
      screenSize.y <= 0)
    return 1.f;
  const float w = std::log(screenSize.x / referenceResolution.x);
  const float h = std::log(screenSize.y / referenceResolution.y);
  const float t = std::clamp(matchHeight, 0.f, 1.f);
  return std::exp(w + (h - w) * t);
}

std::optional<Rect> screenRect(const SceneObject& widget, glm::vec2 screenSize) {
  const Canvas* canvas = nullptr;
  const SceneObject* root = canvasOf(widget, &canvas);
  if (!root) return std::nullopt;
  if (root == &widget) return Rect{{0.f, 0.f}, screenSize};
  if (!widget.getComponent<UIRect>()) return std::nullopt;
  return rectBelow(*root, widget, canvas->scale(screenSize), screenSize);
}

void WidgetRect::lookUp(const SceneObject& widget) {
  widget_ = &widget;
  treeVersion_ = widget.engine().treeVersion();
  canvas_ = nullptr;
  whole_ = false;
  chain_.clear();
  scaleScreen_ = glm::vec2(-1.f);
  const SceneObject* root = canvasOf(widget, &canvas_);
  if (!root) return;
  whole_ = root == &widget;
  if (whole_) return;
  if (!widget.getComponent<UIRect>()) {
    canvas_ = nullptr;
    return;
  }
  for (const SceneObject* at = &widget; at != root; at = at->parent())
    chain_.push_back(at->getComponent<UIRect>());
  std::reverse(chain_.begin(), chain_.end());
}

std::optional<Rect> WidgetRect::get(const SceneObject& widget, glm::vec2 screenSize) {
  if (&widget != widget_ || widget.engine().treeVersion() != treeVersion_) lookUp(widget);
  if (!canvas_) return std::nullopt;
  if (whole_) return Rect{{0.f, 0.f}, screenSize};
  // Canvas::scale takes two logarithms and an exponential; its inputs rarely move.
  if (screenSize != scaleScreen_ || canvas_->referenceResolution != scaleReference_ ||
      canvas_->matchHeight != scaleMatch_) {
    scaleScreen_ = screenSize;
    scaleReference_ = canvas_->referenceResolution;
    scaleMatch_ = canvas_->matchHeight;
    scale_ = canvas_->scale(screenSize);
  }
  Rect r{{0.f, 0.f}, screenSize};
  for (const UIRect* u : chain_) r = place(u, r, scale_);
  return r;
}

namespace {

struct CanvasVisit {
  const Canvas* canvas;
  std::size_t treeIndex;
};

void collectCanvases(const SceneObject& o, std::vector<CanvasVisit>& out) {
  if (auto* c = o.getComponent<Canvas>()) out.push_back({c, out.size()});
  for (auto& ch : o.children()) collectCanvases(*ch, out);
}

// Walks a canvas's tree in drawing order, keeping the last pressable button that holds the point;
// a nested canvas is a layout of its own and is visited separately. Rectangles are worked out on
// the way down so each object costs one placement.
void topButtonIn(const SceneObject& o, const Rect& parentRect, float scale, glm::vec2 point,
                 Button*& best) {
  if (!o.activeSelf()) return;  // a switched-off branch neither draws nor takes pointers
  const Rect r = place(o, parentRect, scale);
  if (auto* b = o.getComponent<Button>();
      b && o.getComponent<UIRect>() && pressable(*b) && r.contains(point))
    best = b;
  for (auto& ch : o.children())
    if (!ch->getComponent<Canvas>()) topButtonIn(*ch, r, scale, point, best);
}

}  // namespace

Button* hitTest(const Engine& engine, glm::vec2 point, glm::vec2 screenSize) {
  std::vector<CanvasVisit> canvases;
  for (auto* r : engine.roots()) collectCanvases(*r, canvases);
  // Highest order on top; among equals, the later one in the tree is drawn later, so on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const CanvasVisit& a, const CanvasVisit& b) {
                     if (a.canvas->order != b.canvas->order)
                       return a.canvas->order > b.canvas->order;
                     return a.treeIndex > b.treeIndex;
                   });
  for (auto& v : canvases) {
    if (!v.canvas->activeAndEnabled()) continue;
    const SceneObject& root = v.canvas->object();
    const float scale = v.canvas->scale(screenSize);
    const Rect whole{{0.f, 0.f}, screenSize};
    Button* best = nullptr;
    // The canvas object itself covers the window; its own UIRect, if any, does not apply.
    if (auto* b = root.getComponent<Button>(); b && pressable(*b) && whole.contains(point))
      best = b;
    for (auto& ch : root.children())
      if (!ch->getComponent<Canvas>()) topButtonIn(*ch, whole, scale, point, best);
    if (best) return best;
  }
  return nullptr;
}

// ---------------------------------------------------------------- pointers

void UISystem::input() {
  Input* in = nullptr;
  try {
    in = &engine_.input();
  } catch (const MissingReference&) {
    return;  // an engine without input (some tests, tools): nothing can press
  }
  const glm::vec2 screen = in->screenSize;
  const auto& pointers = in->pointers();
  auto pointerOf = [&](int id) -> const Pointer* {
    for (auto& p : pointers)
      if (p.id == id) return &p;
    return nullptr;
  };
  auto inside = [&](const Button& b, glm::vec2 at) {
    auto r = screenRect(b.object(), screen);
    return r && r->contains(at);
  };

  // Last frame's holds are recounted from scratch below.
  for (auto& p : presses_)
    if (auto* b = p.button.raw()) b->holds_ = 0;

  // Presses that end: a release (a click when it lands inside), a pointer that vanished, or a
  // button that was switched off, destroyed or made not interactable meanwhile.
  std::vector<Ref<Button>> clicks;
  std::erase_if(presses_, [&](const Press& press) {
    const Pointer* p = pointerOf(press.pointer);
    if (!p || !press.button.alive() || !pressable(*press.button.raw())) return true;
    if (p->pressedThisFrame) return true;  // the pointer went down anew: that press replaces it
    if (!p->down) {
      if (inside(*press.button.raw(), p->position)) clicks.push_back(press.button);
      return true;
    }
    return false;
  });

  // New presses: each pointer that went down this frame takes the button under it, if any. A
  // tap that went down and up within one frame still clicks.
  for (auto& p : pointers) {
    if (!p.pressedThisFrame) continue;
    Button* b = hitTest(engine_, p.position, screen);
    if (!b) continue;
    if (p.down)
      presses_.push_back({p.id, b->ref<Button>()});
    else
      clicks.push_back(b->ref<Button>());
  }

  // A pointer that slides off keeps its press but not the hold; sliding back on holds again,
  // and only a release inside clicks.
  for (auto& press : presses_) {
    const Pointer* p = pointerOf(press.pointer);
    Button* b = press.button.raw();
    if (p && b && inside(*b, p->position)) ++b->holds_;
  }

  // Clicks run last: a bound operation may switch off or destroy buttons, which the bookkeeping
  // above must not see half-done.
  for (auto& b : clicks)
    if (b.alive()) b->click();
}

void UISystem::sceneReplaced() {
  for (auto& p : presses_)
    if (auto* b = p.button.raw()) b->holds_ = 0;
  presses_.clear();
}

}  // namespace engine
