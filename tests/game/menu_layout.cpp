// Layout check of the shipped splash and menu at the phone and desktop sizes the game ships for:
// with each panel up in turn (and the looks the menu switches to, such as a locked car or every
// level open), every text measured with the real UI font fits its own rectangle and its button,
// every widget stays on the screen, the buttons that show together do not overlap, each can be
// reached by a finger (nothing covers it) and is big enough to hit, and a popup covers the panel
// under it.
#include <imgui.h>

#include <functional>

#include "engine/render/UiPainter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;
using Problems = std::vector<std::string>;

constexpr float kMinTouch = 90.f;  // reference pixels, the smallest side of a pressable button
constexpr float kSlack = 0.5f;     // window pixels of rounding

const std::vector<glm::vec2> kScreens = {{1280, 720}, {1920, 1080}, {2400, 1080}};

std::string show(const engine::Rect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.0f,%.0f)-(%.0f,%.0f)", r.min.x, r.min.y, r.max.x, r.max.y);
  return buf;
}
bool within(const engine::Rect& inner, const engine::Rect& outer) {
  return inner.min.x >= outer.min.x - kSlack && inner.min.y >= outer.min.y - kSlack &&
         inner.max.x <= outer.max.x + kSlack && inner.max.y <= outer.max.y + kSlack;
}
bool overlap(const engine::Rect& a, const engine::Rect& b) {
  const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
  return hi.x - lo.x > kSlack && hi.y - lo.y > kSlack;
}
// A button that calls something; a popup's backdrop calls nothing and only takes the pointer.
bool pressable(const engine::Button& b) {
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

// One look of the menu: the panels up, bottom first, and objects switched from how the scene
// stores them to the look the menu's operations give them.
struct Look {
  std::string name;
  std::vector<std::string> panels;
  std::vector<std::pair<std::string, bool>> switched;
};

class MenuLayout : public ::testing::Test {
 protected:
  void load(const std::string& file) {
    w.engine->replaceScene(
        engine::loadSceneFile(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes" / file));
  }
  void expectFits(const engine::SceneObject& root, const engine::SceneObject& top,
                  const std::string& what) {
    for (glm::vec2 screen : kScreens) {
      const std::string at =
          what + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
      for (const auto& p : layout.check(*w.engine, root, top, screen))
        ADD_FAILURE() << at << ": " << p;
    }
  }
  void setText(const std::string& path, const std::string& text) {
    w.object(path).getComponent<engine::TextLabel>()->text = text;
  }

  GameWorld w;
  LayoutCheck layout;
};

TEST_F(MenuLayout, TheSplashFitsEveryScreen) {
  load("startup.json");
  const auto& root = w.object("SplashCanvas");
  expectFits(root, root, "splash");
}

TEST_F(MenuLayout, EveryMenuPanelFitsEveryScreen) {
  load("main_menu.json");
  auto& canvas = w.object("Canvas");
  // The longest texts the menu writes: a big balance, the dearest car, counts in two digits.
  setText("Canvas/CoinBar/Coins", "9999999");
  setText("Canvas/GaragePanel/Buy/Price", "15000");
  setText("Canvas/GaragePanel/Video/Left", "2");
  setText("Canvas/MainPanel/AllCars/Count", "99");
  for (int k = 1; k <= 4; ++k)
    setText("Canvas/StorePanel/CoinsPanel/Offer" + std::to_string(k) + "/Progress/Count", "2");

  const std::string garage = "Canvas/GaragePanel/", settings = "Canvas/SettingPanel/Card/";
  std::vector<std::pair<std::string, bool>> allLevelsOpen;
  w.engine->forEachObject([&](engine::SceneObject& o) {
    if (o.name == "Open") allLevelsOpen.push_back({o.path(), true});
    if (o.name == "Locked") allLevelsOpen.push_back({o.path(), false});
  });
  const std::vector<Look> looks = {
      {"main", {"MainPanel"}, {}},
      {"garage, car 0", {"GaragePanel"}, {}},
      {"garage, a locked car in the middle",
       {"GaragePanel"},
       {{garage + "Previous", true},
        {garage + "Select", false},
        {garage + "Buy", true},
        {garage + "Video", true},
        {garage + "Specs/Car0", false},
        {garage + "Specs/Car2", true}}},
      {"garage, the last car owned",
       {"GaragePanel"},
       {{garage + "Previous", true}, {garage + "Next", false}}},
      {"mode selection", {"ModeSelectionPanel"}, {}},
      {"level selection", {"LevelSelectionPanel"}, {}},
      {"level selection, every level open", {"LevelSelectionPanel"}, allLevelsOpen},
      {"store", {"StorePanel"}, {}},
      {"store over the garage", {"GaragePanel", "StorePanel"}, {}},
      {"settings", {"MainPanel", "SettingPanel"}, {}},
      {"settings, sound off and tilt",
       {"MainPanel", "SettingPanel"},
       {{settings + "SoundOn", true},
        {settings + "SoundOff", false},
        {settings + "Buttons/Mark", false},
        {settings + "Tilt/Mark", true}}},
      {"quit", {"MainPanel", "QuitPanel"}, {}},
      {"coins warning", {"MainPanel", "CoinsWarning"}, {}},
      {"loading", {"LevelSelectionPanel", "LoadingPanel"}, {}},
  };
  std::vector<engine::SceneObject*> panels;
  for (auto& ch : canvas.children())
    if (ch->name != "CoinBar") panels.push_back(ch.get());
  for (const Look& look : looks) {
    std::vector<std::pair<engine::SceneObject*, bool>> undo;
    for (auto* p : panels) {
      const bool up =
          std::find(look.panels.begin(), look.panels.end(), p->name) != look.panels.end();
      undo.push_back({p, p->activeSelf()});
      p->setActive(up);
    }
    for (auto& [path, on] : look.switched) {
      auto& o = w.object(path);
      undo.push_back({&o, o.activeSelf()});
      o.setActive(on);
    }
    expectFits(canvas, w.object("Canvas/" + look.panels.back()), look.name);
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->first->setActive(it->second);
  }
}

// The check itself must be able to fail: a label too long for its button, two buttons on top of
// each other, a button off the screen's edge, one too small for a finger and one under a popup.
TEST_F(MenuLayout, TheCheckFindsOverflowOverlapAndWidgetsOffScreen) {
  auto box = [](float x, float y, float w, float h) {
    return json{{"type", "UIRect"},
                {"fields",
                 {{"anchorMin", {0, 0}},
                  {"anchorMax", {0, 0}},
                  {"offsetMin", {x, y}},
                  {"offsetMax", {x + w, y + h}}}}};
  };
  auto button = [&](const std::string& name, float x, float y, float w, float h, json children) {
    return json{{"name", name},
                {"components",
                 {box(x, y, w, h),
                  {{"type", "Image"}},
                  {{"type", "Button"}, {"fields", {{"call", "Tween.play"}}}}}},
                {"children", children}};
  };
  auto label = [&](const std::string& text) {
    return json::array({{{"name", "Label"},
                         {"components",
                          {{{"type", "UIRect"},
                            {"fields",
                             {{"anchorMin", {0, 0}},
                              {"anchorMax", {1, 1}},
                              {"offsetMin", {0, 0}},
                              {"offsetMax", {0, 0}}}}},
                           {{"type", "TextLabel"}, {"fields", {{"text", text}, {"size", 40}}}}}}}});
  };
  w.load({{{"name", "Canvas"},
           {"components", {{{"type", "Canvas"}, {"fields", {{"matchHeight", 1}}}}}},
           {"children",
            {button("Long", 100, 100, 200, 100, label("A LABEL FAR TOO LONG")),
             button("Fits", 100, 300, 200, 100, label("OK")),
             button("OnTop", 150, 350, 200, 100, json::array()),
             button("Edge", 1200, 600, 200, 100, json::array()),
             button("Tiny", 600, 100, 60, 60, json::array())}}}});
  // Bound to nothing real: the check looks at the layout only.
  const auto& canvas = w.object("Canvas");
  const Problems found = layout.check(*w.engine, canvas, canvas, {1280, 720});
  auto has = [&](const std::string& part) {
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string& p) { return p.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("Canvas/Long/Label: \"A LABEL FAR TOO LONG\"")) << found.size();
  EXPECT_TRUE(has("Canvas/Fits overlaps Canvas/OnTop"));
  EXPECT_TRUE(has("Canvas/Fits is covered by Canvas/OnTop"));
  EXPECT_TRUE(has("Canvas/Edge leaves the screen"));
  EXPECT_TRUE(has("Canvas/Tiny is too small to hit"));
  EXPECT_FALSE(has("Canvas/Fits/Label")) << "a short label fits";

  // A popup over the canvas: the buttons under it must not be pressable through it.
  const auto& fits = w.object("Canvas/Fits");
  const Problems under = layout.check(*w.engine, canvas, fits, {1280, 720});
  EXPECT_TRUE(std::any_of(under.begin(), under.end(), [](const std::string& p) {
    return p.find("Canvas/Long can be pressed through the popup") != std::string::npos;
  }));
}

}  // namespace
