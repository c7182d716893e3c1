// UI layout and pointers: canvas scaling, anchored rectangles, which button a point hits, and
// how presses, holds and clicks follow the pointers (mouse and fingers alike).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Script.h"
#include "engine/input/Input.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"

// Outside the unnamed namespace: a component class there leaves its type name unused, which
// clang warns about.
namespace layouttest {
class Clicks : public engine::Script {
  TAXI_COMPONENT(Clicks)
 public:
  std::vector<std::string> got;
  void hit(std::string which) { got.push_back(which); }
};
TAXI_DESCRIBE(Clicks) { d.op("hit", &Clicks::hit); }
}  // namespace layouttest

namespace {

using engine::Button;
using engine::Canvas;
using engine::Rect;
using layouttest::Clicks;
using nlohmann::json;

// A widget object: a UIRect, and a Button bound to Clicks.hit(name) unless `button` is false.
json widget(const std::string& name, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 oMin, glm::vec2 oMax,
            json children = json::array(), bool button = true) {
  json comps = json::array();
  comps.push_back({{"type", "UIRect"},
                   {"fields",
                    {{"anchorMin", {aMin.x, aMin.y}},
                     {"anchorMax", {aMax.x, aMax.y}},
                     {"offsetMin", {oMin.x, oMin.y}},
                     {"offsetMax", {oMax.x, oMax.y}}}}});
  if (button)
    comps.push_back({{"type", "Button"},
                     {"fields", {{"target", "Target"}, {"call", "Clicks.hit"}, {"arg", name}}}});
  return {{"name", name}, {"components", comps}, {"children", children}};
}

json canvas(const std::string& name, json children, int order = 0, float matchHeight = 1.f) {
  return {{"name", name},
          {"components",
           {{{"type", "Canvas"},
             {"fields",
              {{"referenceResolution", {1280, 720}},
               {"matchHeight", matchHeight},
               {"order", order}}}}}},
          {"children", children}};
}

struct UI : ::testing::Test {
  UI() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine::types().add<Clicks>();
    engine.addModule(&ui);
  }
  // Loads the canvases below a "Target" object that receives the clicks.
  void load(json canvases) {
    json objects = json::array();
    objects.push_back({{"name", "Target"}, {"components", {{{"type", "Clicks"}}}}});
    for (auto& c : canvases) objects.push_back(c);
    engine.replaceScene(engine::parseScene({{"scene", "UI"}, {"objects", objects}}, "mem/ui.json"));
  }
  engine::SceneObject& at(const std::string& path) {
    auto* o = engine.find(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  Button& button(const std::string& path) { return *at(path).getComponent<Button>(); }
  std::vector<std::string>& clicks() { return at("Target").getComponent<Clicks>()->got; }
  std::string hit(glm::vec2 p) {
    Button* b = engine::hitTest(engine, p, input.screenSize);
    return b ? b->object().name : "none";
  }
  // One frame in which the pointer events given happen first, as the window would report them.
  void frame(const std::function<void(engine::Input&)>& events = {}) {
    input.beginFrame();
    if (events) events(input);
    engine.runFrame(1.0 / 60.0);
  }

  engine::ControlledPlatform platform;
  engine::Input input;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr, &input}};
  engine::UISystem ui{engine};
};

TEST(CanvasScaleTest, BlendsWidthAndHeightScalesInLogSpace) {
  struct Case {
    glm::vec2 screen;
    float match, expected;
  };
  // Reference 1280x720. Match 0 follows the width, 1 the height, 0.5 the geometric mean.
  for (const Case& c :
       {Case{{1280, 720}, 0.5f, 1.f}, Case{{1920, 1080}, 1.f, 1.5f},
        Case{{1080, 1920}, 0.f, 1080.f / 1280.f}, Case{{1080, 1920}, 1.f, 1920.f / 720.f},
        Case{{3440, 1440}, 0.5f, std::sqrt(3440.f / 1280.f * 2.f)}, Case{{2340, 1080}, 1.f, 1.5f},
        Case{{0, 0}, 1.f, 1.f}}) {
    Canvas canvas;
    canvas.matchHeight = c.match;
    EXPECT_NEAR(canvas.scale(c.screen), c.expected, 1e-4)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

// A bar stretched along the top, a fixed-size button in the bottom right corner and one in the
// middle: under every window shape, each lands where its anchors say, sized by the canvas scale.
TEST_F(UI, HitTestingFollowsAnchorsUnderEveryWindowShape) {
  load({canvas("Canvas", {widget("TopBar", {0, 0}, {1, 0}, {10, 0}, {-10, 80}),
                          widget("Corner", {1, 1}, {1, 1}, {-220, -120}, {-20, -20}),
                          widget("Middle", {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -50}, {50, 50})})});
  for (glm::vec2 screen : {glm::vec2{1080, 1920}, glm::vec2{2340, 1080}, glm::vec2{1920, 1080},
                           glm::vec2{3440, 1440}, glm::vec2{640, 360}}) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    input.screenSize = screen;
    const float s = screen.y / 720.f;

    // Stretched: spans the whole width but for its margins, whatever the aspect ratio.
    auto bar = engine::screenRect(at("Canvas/TopBar"), screen);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->min.x, 10 * s, 1e-3);
    EXPECT_NEAR(bar->max.x, screen.x - 10 * s, 1e-3);
    EXPECT_NEAR(bar->max.y, 80 * s, 1e-3);
    EXPECT_EQ(hit({screen.x - 11 * s, 40 * s}), "TopBar");
    EXPECT_EQ(hit({screen.x - 9 * s, 40 * s}), "none");

    // Fixed: always 200x100 reference pixels, kept 20 from the corner.
    auto corner = engine::screenRect(at("Canvas/Corner"), screen);
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->size().x, 200 * s, 1e-3);
    EXPECT_NEAR(corner->max.x, screen.x - 20 * s, 1e-3);
    EXPECT_EQ(hit(corner->center()), "Corner");
    EXPECT_EQ(hit({screen.x - 10 * s, screen.y - 10 * s}), "none");

    EXPECT_EQ(hit(screen * 0.5f + glm::vec2{49 * s, -49 * s}), "Middle");
    EXPECT_EQ(hit(screen * 0.5f + glm::vec2{51 * s, 0}), "none");
  }
}

TEST_F(UI, NestedRectanglesPlaceChildrenInsideTheirParents) {
  // A panel over the right half, inset by 20; a grouping object without a UIRect in between; a
  // child stretched over the lower half of the panel; a button in that child's top left corner.
  json group = {{"name", "Group"},
                {"children",
                 {widget("Lower", {0, 0.5f}, {1, 1}, {0, 0}, {0, 0},
                         {widget("Ok", {0, 0}, {0, 0}, {0, 0}, {100, 40})}, false)}}};
  load({canvas("Canvas",
               {widget("Panel", {0.5f, 0}, {1, 1}, {20, 20}, {-20, -20}, {group}, false)})});
  const glm::vec2 screen{2560, 1440};  // scale 2
  input.screenSize = screen;
  auto panel = *engine::screenRect(at("Canvas/Panel"), screen);
  EXPECT_EQ(panel.min, glm::vec2(1280 + 40, 40));
  EXPECT_EQ(panel.max, glm::vec2(2560 - 40, 1440 - 40));
  auto lower = *engine::screenRect(at("Canvas/Panel/Group/Lower"), screen);
  EXPECT_EQ(lower.min, glm::vec2(1320, 720));
  EXPECT_EQ(lower.max, panel.max);
  auto ok = *engine::screenRect(at("Canvas/Panel/Group/Lower/Ok"), screen);
  EXPECT_EQ(ok.min, glm::vec2(1320, 720));
  EXPECT_EQ(ok.max, glm::vec2(1320 + 200, 720 + 80));
  EXPECT_EQ(hit({1400, 760}), "Ok");

  EXPECT_FALSE(engine::screenRect(at("Canvas/Panel/Group"), screen)) << "no UIRect of its own";
  EXPECT_FALSE(engine::screenRect(at("Target"), screen)) << "no canvas above";
  EXPECT_EQ(engine::screenRect(at("Canvas"), screen)->max, screen) << "a canvas is the window";
}

// A rectangle kept for a widget asked for every frame answers as screenRect() does after each
// kind of change: the screen, a UIRect's or the canvas's values, a UIRect or a canvas added on
// the way up, and another widget asked for.
TEST_F(UI, AKeptWidgetRectAnswersAsScreenRectAfterEveryChange) {
  json group = {{"name", "Group"},
                {"children",
                 {widget("Lower", {0, 0.5f}, {1, 1}, {0, 0}, {0, 0},
                         {widget("Ok", {0, 0}, {0, 0}, {0, 0}, {100, 40})}, false)}}};
  load({canvas("Canvas",
               {widget("Panel", {0.5f, 0}, {1, 1}, {20, 20}, {-20, -20}, {group}, false)})});
  engine::WidgetRect kept;
  glm::vec2 screen{2560, 1440};
  const engine::SceneObject* asked = &at("Canvas/Panel/Group/Lower/Ok");
  auto same = [&](const char* after) {
    SCOPED_TRACE(after);
    auto want = engine::screenRect(*asked, screen);
    auto got = kept.get(*asked, screen);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) {
      EXPECT_EQ(got->min, want->min);
      EXPECT_EQ(got->max, want->max);
    }
  };
  same("the first look");
  screen = {1080, 1920};
  same("a new screen size");
  at("Canvas/Panel").getComponent<engine::UIRect>()->offsetMin = {60, 10};
  same("a parent's offsets");
  at("Canvas").getComponent<Canvas>()->matchHeight = 0.f;
  same("the canvas's match");
  auto& groupRect = at("Canvas/Panel/Group").addComponent<engine::UIRect>();
  groupRect.anchorMin = {0, 0};
  groupRect.anchorMax = {0.5f, 0.5f};
  groupRect.offsetMin = groupRect.offsetMax = {0, 0};
  same("a UIRect on the grouping object");
  at("Canvas/Panel").addComponent<Canvas>();
  same("a canvas nearer the widget");
  asked = &at("Canvas/Panel/Group");
  same("another widget");
  asked = &at("Target");
  same("a widget with no canvas above");
}

TEST_F(UI, TheTopmostPressableButtonTakesThePoint) {
  const glm::vec2 lo{-100, -100}, hi{100, 100}, mid{0.5f, 0.5f};
  load({canvas("High", {widget("Popup", mid, mid, lo, hi)}, 5),
        canvas("Low", {widget("Back", mid, mid, lo, hi, {widget("Child", mid, mid, lo, hi)}),
                       widget("Front", mid, mid, lo, hi)})});
  const glm::vec2 c = input.screenSize * 0.5f;
  EXPECT_EQ(hit(c), "Popup") << "the higher canvas order wins though it comes first";

  at("High").getComponent<Canvas>()->setEnabled(false);
  EXPECT_EQ(hit(c), "Front") << "later in the tree is drawn later, on top";
  button("Low/Front").interactable = false;
  EXPECT_EQ(hit(c), "Child") << "a child is drawn over its parent";
  at("Low/Back/Child").setActive(false);
  EXPECT_EQ(hit(c), "Back");
  button("Low/Back").setEnabled(false);
  EXPECT_EQ(hit(c), "none");

  // Equal orders: the later canvas is on top.
  at("High").getComponent<Canvas>()->setEnabled(true);
  at("High").getComponent<Canvas>()->order = 0;
  button("Low/Front").interactable = true;
  EXPECT_EQ(hit(c), "Front");
}

TEST_F(UI, AClickNeedsAReleaseInsideTheButtonThatWasPressed) {
  load({canvas("Canvas", {widget("A", {0, 0}, {0, 0}, {0, 0}, {100, 100}),
                          widget("B", {0, 0}, {0, 0}, {200, 0}, {300, 100})})});
  const glm::vec2 inA{50, 50}, inB{250, 50}, outside{150, 50};
  auto& a = button("Canvas/A");

  frame([&](auto& in) { in.pointerDown(-1, inA); });
  EXPECT_TRUE(a.held());
  EXPECT_EQ(a.tint(), a.pressedColor);
  frame();
  EXPECT_TRUE(a.held()) << "stays held while the mouse button is down";
  EXPECT_TRUE(clicks().empty()) << "nothing clicks on the way down";
  frame([&](auto& in) { in.pointerUp(-1, inA); });
  EXPECT_FALSE(a.held());
  EXPECT_EQ(a.tint(), a.normalColor);
  EXPECT_EQ(clicks(), (std::vector<std::string>{"A"}));

  // Slide off: the hold goes, coming back brings it back; a release outside never clicks, and
  // the button it is released over is not the one pressed.
  clicks().clear();
  frame([&](auto& in) { in.pointerDown(-1, inA); });
  frame([&](auto& in) { in.pointerMove(-1, outside); });
  EXPECT_FALSE(a.held());
  frame([&](auto& in) { in.pointerMove(-1, inA); });
  EXPECT_TRUE(a.held());
  frame([&](auto& in) { in.pointerMove(-1, inB); });
  frame([&](auto& in) { in.pointerUp(-1, inB); });
  EXPECT_TRUE(clicks().empty());
  frame([&](auto& in) { in.pointerDown(-1, outside); });
  frame([&](auto& in) { in.pointerUp(-1, inA); });
  EXPECT_TRUE(clicks().empty()) << "a press that began on nothing clicks nothing";

  // A tap that goes down and up within one frame (a fast finger) still clicks.
  frame([&](auto& in) {
    in.pointerDown(3, inB);
    in.pointerUp(3, inB);
  });
  EXPECT_EQ(clicks(), (std::vector<std::string>{"B"}));
}

// Driving with two thumbs: the pedal and a steering button held at once, each let go separately.
TEST_F(UI, TwoFingersHoldTwoButtonsAtOnce) {
  load({canvas("Canvas", {widget("Pedal", {1, 1}, {1, 1}, {-200, -200}, {-20, -20}),
                          widget("Left", {0, 1}, {0, 1}, {20, -200}, {200, -20})})});
  input.screenSize = {1080, 2340};
  auto pedal = engine::screenRect(at("Canvas/Pedal"), input.screenSize)->center();
  auto left = engine::screenRect(at("Canvas/Left"), input.screenSize)->center();

  frame([&](auto& in) { in.pointerDown(0, pedal); });
  frame([&](auto& in) { in.pointerDown(1, left); });
  EXPECT_TRUE(button("Canvas/Pedal").held());
  EXPECT_TRUE(button("Canvas/Left").held());
  frame([&](auto& in) { in.pointerMove(1, left + glm::vec2{5, 5}); });
  EXPECT_TRUE(button("Canvas/Left").held()) << "a thumb wobbling inside keeps holding";
  frame([&](auto& in) { in.pointerUp(1, left); });
  EXPECT_TRUE(button("Canvas/Pedal").held());
  EXPECT_FALSE(button("Canvas/Left").held());
  // A finger that slides onto another button does not take it over.
  frame([&](auto& in) { in.pointerMove(0, left); });
  EXPECT_FALSE(button("Canvas/Pedal").held());
  EXPECT_FALSE(button("Canvas/Left").held());
  frame([&](auto& in) { in.pointerUp(0, left); });
  EXPECT_EQ(clicks(), (std::vector<std::string>{"Left"}));
}

TEST_F(UI, AButtonThatStopsBeingPressableLosesItsHold) {
  load({canvas("Canvas", {widget("A", {0, 0}, {0, 0}, {0, 0}, {100, 100})})});
  auto& a = button("Canvas/A");
  const glm::vec2 in{50, 50};

  frame([&](auto& i) { i.pointerDown(0, in); });
  a.interactable = false;
  EXPECT_FALSE(a.held()) << "at once, not only from the next frame";
  EXPECT_EQ(a.tint(), a.disabledColor);
  frame();
  a.interactable = true;
  frame();
  EXPECT_FALSE(a.held()) << "the press is gone for good, not paused";
  frame([&](auto& i) { i.pointerUp(0, in); });
  EXPECT_TRUE(clicks().empty());

  frame([&](auto& i) { i.pointerDown(0, in); });
  at("Canvas").setActive(false);
  frame();
  at("Canvas").setActive(true);
  frame([&](auto& i) { i.pointerUp(0, in); });
  EXPECT_TRUE(clicks().empty()) << "switched off in between";

  frame([&](auto& i) { i.pointerDown(0, in); });
  load({canvas("Canvas", {widget("A", {0, 0}, {0, 0}, {0, 0}, {100, 100})})});
  frame([&](auto& i) { i.pointerUp(0, in); });
  EXPECT_TRUE(clicks().empty()) << "a press does not survive its scene";
}

TEST_F(UI, LayoutFieldsComeFromTheSceneFile) {
  load({canvas("Canvas", {widget("A", {0.25f, 0.5f}, {0.75f, 1}, {1, 2}, {-3, -4})}, 2, 0.f)});
  auto* c = at("Canvas").getComponent<Canvas>();
  EXPECT_EQ(c->order, 2);
  EXPECT_EQ(c->matchHeight, 0.f);
  auto* r = at("Canvas/A").getComponent<engine::UIRect>();
  EXPECT_EQ(r->anchorMin, glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(r->offsetMax, glm::vec2(-3, -4));

  json bad = {{"scene", "Bad"},
              {"objects",
               {{{"name", "X"},
                 {"components", {{{"type", "UIRect"}, {"fields", {{"anchorMin", {1}}}}}}}}}}};
  try {
    engine::parseScene(bad, "mem/bad.json");
    FAIL() << "a one-number vector is refused";
  } catch (const engine::SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("anchorMin"), std::string::npos) << e.what();
  }
}

}  // namespace
