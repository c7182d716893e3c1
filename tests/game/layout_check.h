// Layout check of a shipped canvas at the phone and desktop sizes the game ships for: every text
// measured with the real UI font fits its own rectangle and its button, every widget stays on the
// screen, the buttons that show together do not overlap, each can be reached by a finger (nothing
// covers it) and is big enough to hit, and a popup covers the panel under it. The menu's and the
// level's layout tests share it.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/UiPainter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "tests/game/GameWorld.h"

namespace layouttest {

using Problems = std::vector<std::string>;

constexpr float kMinTouch = 90.f;  // reference pixels, the smallest side of a pressable button
constexpr float kSlack = 0.5f;     // window pixels of rounding

inline const std::vector<glm::vec2> kScreens = {{1280, 720}, {1920, 1080}, {2400, 1080}};

inline std::string show(const engine::Rect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.0f,%.0f)-(%.0f,%.0f)", r.min.x, r.min.y, r.max.x, r.max.y);
  return buf;
}
inline std::string show(glm::vec2 screen) {
  return std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
}
inline bool within(const engine::Rect& inner, const engine::Rect& outer) {
  return inner.min.x >= outer.min.x - kSlack && inner.min.y >= outer.min.y - kSlack &&
         inner.max.x <= outer.max.x + kSlack && inner.max.y <= outer.max.y + kSlack;
}
inline bool overlap(const engine::Rect& a, const engine::Rect& b) {
  const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
  return hi.x - lo.x > kSlack && hi.y - lo.y > kSlack;
}
// A button that calls something; a popup's backdrop calls nothing and only takes the pointer.
inline bool pressable(const engine::Button& b) {
  return !b.call.empty() && b.interactable && b.activeAndEnabled();
}

class LayoutCheck {
 public:
  LayoutCheck() {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    painter_.loadFonts(*io.Fonts,
                       gametest::fs::path(TAXI_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf",
                       [](const std::string& l) { ADD_FAILURE() << l; });
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~LayoutCheck() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  LayoutCheck(const LayoutCheck&) = delete;
  LayoutCheck& operator=(const LayoutCheck&) = delete;

  // What is wrong with the canvas `root` on a screen of this size. `top` is the panel that is
  // meant to be used now (the one shown last): its buttons must be reachable, while any other
  // button still switched on must be covered by it.
  Problems check(const engine::Engine& engine, const engine::SceneObject& root,
                 const engine::SceneObject& top, glm::vec2 screen) const {
    Problems out;
    const auto* canvas = root.getComponent<engine::Canvas>();
    const float scale = canvas->scale(screen);
    const engine::Rect whole{{0, 0}, screen};
    std::vector<const engine::Button*> usable;
    std::function<void(const engine::SceneObject&, const engine::Button*, bool)> walk =
        [&](const engine::SceneObject& o, const engine::Button* button, bool inTop) {
          if (!o.activeSelf()) return;
          inTop = inTop || &o == &top;
          const auto rect = engine::screenRect(o, screen);
          if (rect && !within(*rect, whole))
            out.push_back(o.path() + " leaves the screen: " + show(*rect));
          if (auto* b = o.getComponent<engine::Button>(); b && pressable(*b) && rect) {
            button = b;
            if (inTop) {
              usable.push_back(b);
              const glm::vec2 size = rect->size() / scale;
              if (std::min(size.x, size.y) < kMinTouch - 0.01f)
                out.push_back(o.path() + " is too small to hit: " + show(*rect));
            }
            const engine::Button* hit = engine::hitTest(engine, rect->center(), screen);
            if (inTop && hit != b)
              out.push_back(o.path() + " is covered by " +
                            (hit ? hit->object().path() : std::string("nothing")));
            if (!inTop && hit == b) out.push_back(o.path() + " can be pressed through the popup");
          }
          if (auto* l = o.getComponent<engine::TextLabel>(); l && l->enabled() && rect) {
            if (auto text = painter_.textBounds(*l, *rect, scale)) {
              if (!within(*text, *rect))
                out.push_back(o.path() + ": \"" + l->text + "\" " + show(*text) +
                              " spills out of " + show(*rect));
              if (button) {
                const auto br = engine::screenRect(button->object(), screen);
                if (!within(*text, *br))
                  out.push_back(o.path() + ": \"" + l->text + "\" spills out of its button " +
                                button->object().path());
              }
            }
          }
          for (auto& ch : o.children()) walk(*ch, button, inTop);
        };
    walk(root, nullptr, &root == &top);
    for (std::size_t i = 0; i < usable.size(); ++i)
      for (std::size_t k = i + 1; k < usable.size(); ++k) {
        const auto a = engine::screenRect(usable[i]->object(), screen);
        const auto b = engine::screenRect(usable[k]->object(), screen);
        if (overlap(*a, *b))
          out.push_back(usable[i]->object().path() + " overlaps " + usable[k]->object().path());
      }
    return out;
  }

 private:
  engine::UiPainter painter_;
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

// One look of a canvas: the panels up, bottom first, and objects switched from how the scene
// stores them to the look the controller's operations give them.
struct Look {
  std::string name;
  std::vector<std::string> panels;
  std::vector<std::pair<std::string, bool>> switched;
};

// Runs `body` with the look shown: of `panels`, only those the look names are on, then its
// switched objects. Everything is put back as the scene had it afterwards.
inline void withLook(const gametest::GameWorld& w, const std::vector<engine::SceneObject*>& panels,
                     const Look& look, const std::function<void()>& body) {
  std::vector<std::pair<engine::SceneObject*, bool>> undo;
  for (auto* p : panels) {
    const bool up = std::find(look.panels.begin(), look.panels.end(), p->name) != look.panels.end();
    undo.push_back({p, p->activeSelf()});
    p->setActive(up);
  }
  for (auto& [path, on] : look.switched) {
    auto& o = w.object(path);
    undo.push_back({&o, o.activeSelf()});
    o.setActive(on);
  }
  body();
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->first->setActive(it->second);
}

}  // namespace layouttest
