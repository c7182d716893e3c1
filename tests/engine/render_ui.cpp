// Drawing the UI: what UiPainter puts into a Dear ImGui draw list for the scene's canvases, read
// back as vertices. Text is laid out with the game's real font.
#include <gtest/gtest.h>
#include <imgui.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Type.h"
#include "engine/input/Input.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"
#include "tests/support/SceneBuilder.h"

namespace {

using nlohmann::json;

// Texture handles are opaque to Dear ImGui, which just copies them into its draw commands. Nothing
// here is sent to a GPU, so any two distinct non-null values serve to tell the atlas from a
// picture.
const ImTextureID kFontTexture = reinterpret_cast<ImTextureID>(uintptr_t{1});
const ImTextureID kPictureTexture = reinterpret_cast<ImTextureID>(uintptr_t{7});

// One corner of a drawn triangle, copied out with the texture of its draw command, since ImGui's
// own buffers are reused by the next frame.
struct Vertex {
  ImVec2 pos, uv;
  ImU32 col;
  ImTextureID texture;
};

// Anchors are fractions of the parent's box and offsets are added to them in reference pixels.
// Equal anchors give a box of fixed size; {0, 0} to {1, 1} with no offsets fills the parent.
json rect(glm::vec2 aMin, glm::vec2 aMax, glm::vec2 oMin, glm::vec2 oMax) {
  return {{"type", "UIRect"},
          {"fields",
           {{"anchorMin", {aMin.x, aMin.y}},
            {"anchorMax", {aMax.x, aMax.y}},
            {"offsetMin", {oMin.x, oMin.y}},
            {"offsetMax", {oMax.x, oMax.y}}}}};
}
// A box of reference pixels, anchored at the canvas's top left.
json at(float x, float y, float w, float h) { return rect({0, 0}, {0, 0}, {x, y}, {x + w, y + h}); }
// An empty texture path makes a plain rectangle of the colour.
json image(engine::Color c, const std::string& texture = "") {
  return {{"type", "Image"}, {"fields", {{"color", {c.r, c.g, c.b, c.a}}, {"texture", texture}}}};
}
// The colour is fixed at opaque yellow so that the tests can pick the glyphs out of the vertices
// by kYellow.
json label(const std::string& text, float size, const std::string& align, bool wrap = false) {
  return {{"type", "TextLabel"},
          {"fields",
           {{"text", text},
            {"size", size},
            {"color", {1, 1, 0, 1}},
            {"alignment", align},
            {"wrap", wrap}}}};
}
json object(const std::string& name, json components, json children = json::array(),
            bool active = true) {
  return testsupport::node(name, active, std::move(components), std::move(children));
}
// With a reference of 1280 x 720, a window of that size has scale 1, so the numbers given to at()
// are also screen pixels.
json canvas(const std::string& name, json children, int order = 0) {
  return object(
      name,
      {{{"type", "Canvas"}, {"fields", {{"referenceResolution", {1280, 720}}, {"order", order}}}}},
      children);
}

// The colour label() writes, packed as ImGui stores it in a vertex.
const ImU32 kYellow = IM_COL32(255, 255, 0, 255);

// A scene, the UI system and a private ImGui context without a window or GL. A test calls load(),
// may change components through engine.find(), then calls paint() and examines the vertices it
// returns.
struct UiDraw : ::testing::Test {
  UiDraw() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine.addModule(&ui);
    // CreateContext() leaves a context that is already current in place, so the new one is made
    // current by hand and the old one kept for the destructor.
    previous = ImGui::GetCurrentContext();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Without this ImGui would save its settings to an ini file in the working directory.
    io.IniFilename = nullptr;
    // Any line the font loading reports fails the test, because the measurements below depend on
    // this font.
    painter.loadFonts(*io.Fonts,
                      std::filesystem::path(TAXI_SOURCE_DIR) / "assets/fonts/DejaVuSans.ttf",
                      [&](const std::string& l) { ADD_FAILURE() << l; });
    unsigned char* pixels;
    int w, h;
    // Asking for the pixels builds the atlas, which NewFrame() requires when no render backend
    // does it. The pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(kFontTexture);
  }
  ~UiDraw() override {
    // Destroying the current context leaves none current, so the previous one is put back
    // afterwards.
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
  }

  void load(json objects) {
    engine.replaceScene(engine::parseScene({{"scene", "UI"}, {"objects", objects}}, "mem/ui.json"));
  }

  // Paints the scene's UI for a window of this size and returns the vertices, in drawing order.
  std::vector<Vertex> paint(glm::vec2 screen = {1280, 720}) {
    // No window reports its size here, so the input is told the same size that the painter gets.
    // Frames run after a paint() then work with that size too.
    input.screenSize = screen;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(screen.x, screen.y);
    // ImGui asserts on a time step of zero after its first frame, and a test may paint several
    // times.
    io.DeltaTime = 1.f / 60.f;
    // A new frame starts with an empty background list, so each paint() returns its own vertices
    // and none of the last call's.
    ImGui::NewFrame();
    // The lookup knows a single picture; any other path gets a null texture.
    painter.paint(engine, screen, *ImGui::GetBackgroundDrawList(), [](const std::string& path) {
      return path == "ui/wheel.png" ? kPictureTexture : nullptr;
    });
    // Render() closes the lists and leaves out empty ones, so a UI that draws nothing comes back
    // as an empty vector.
    ImGui::Render();
    std::vector<Vertex> out;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      for (const ImDrawCmd& cmd : list->CmdBuffer)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
          // Indices are resolved into triangle corners, so a rectangle of four stored vertices
          // comes back as six entries. Indices count from the command's VtxOffset, which has to be
          // added.
          const ImDrawVert& v = list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]];
          out.push_back({v.pos, v.uv, v.col, cmd.TextureId});
        }
    }
    return out;
  }

  // The box around every vertex of a colour.
  static engine::Rect extent(const std::vector<Vertex>& vs, ImU32 col) {
    // Starts inside out, so the first match sets both corners. If no vertex has the colour, min
    // stays above max, which a caller can test for.
    engine::Rect r{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (auto& v : vs)
      if (v.col == col) {
        r.min = glm::min(r.min, glm::vec2(v.pos.x, v.pos.y));
        r.max = glm::max(r.max, glm::vec2(v.pos.x, v.pos.y));
      }
    return r;
  }
  // Counts triangle corners and not shapes: one plain rectangle is 6.
  static int count(const std::vector<Vertex>& vs, ImU32 col) {
    return static_cast<int>(
        std::count_if(vs.begin(), vs.end(), [&](auto& v) { return v.col == col; }));
  }

  // The order of these members matters: the engine is given pointers to the platform and the
  // input, and the UI system refers to the engine, so each is built before its user and destroyed
  // after it.
  engine::ControlledPlatform platform;
  engine::Input input;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr, &input}};
  engine::UISystem ui{engine};
  engine::UiPainter painter;
  ImGuiContext* previous = nullptr;
  ImGuiContext* context = nullptr;
};

TEST_F(UiDraw, LabelsAlignInsideTheirRectangle) {
  for (const char* align : {"left", "center", "right"}) {
    SCOPED_TRACE(align);
    load({canvas("Canvas",
                 {object("Title", {at(100, 200, 600, 100), label("HELLO TAXI", 40, align)})})});
    // The same box as at(100, 200, 600, 100), written as corners: 100 + 600 = 700 and 200 + 100 =
    // 300.
    const engine::Rect box{{100, 200}, {700, 300}};
    const engine::Rect text = extent(paint(), kYellow);
    // Catches the inside-out box that extent() gives when no glyph was drawn.
    ASSERT_LT(text.min.x, text.max.x);
    const float w = text.size().x;
    EXPECT_GT(w, 150.f);
    EXPECT_LT(w, 400.f);
    const std::string a = align;
    // The edge that the alignment pins is compared: 100 for left, 400 for the centre, 700 for
    // right.
    const float edge = a == "left" ? text.min.x : a == "right" ? text.max.x : text.center().x;
    const float want = a == "left" ? box.min.x : a == "right" ? box.max.x : box.center().x;
    // Glyph quads hug the ink and leave out the blank space at a letter's sides, hence a few
    // pixels of tolerance.
    EXPECT_NEAR(edge, want, 6.f);
    // Capitals sit in the middle of the box's height.
    EXPECT_NEAR(text.center().y, box.center().y, 8.f);
    EXPECT_GT(text.size().y, 20.f);
  }
}

TEST_F(UiDraw, WrappedTextBreaksIntoLinesThatStayInsideTheRectangle) {
  const std::string text = "Drive the passenger to the station before the meter runs out";
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "wrapped" : "one line");
    load({canvas("Canvas",
                 {object("Note", {at(100, 100, 300, 300), label(text, 30, "center", wrap)})})});
    const auto vs = paint();
    const engine::Rect r = extent(vs, kYellow);
    if (wrap) {
      EXPECT_GE(r.min.x, 100.f - 1.f);
      EXPECT_LE(r.max.x, 400.f + 1.f);
      // Two lines would span one 30-pixel step plus the ink of a line, which is less than 60; a
      // third line adds another step and passes it.
      EXPECT_GT(r.size().y, 2 * 30.f) << "three lines at least";
      EXPECT_NEAR(r.center().x, 250.f, 20.f);
    } else {
      EXPECT_GT(r.size().x, 300.f) << "one long line overflows";
      EXPECT_LT(r.size().y, 40.f);
    }
  }
}

TEST_F(UiDraw, TextSizeFollowsTheCanvasScale) {
  // The rectangle fills the canvas, so the size of the text depends on the scale and not on a box
  // that could cut it.
  load({canvas("Canvas", {object("Title", {rect({0, 0}, {1, 1}, {0, 0}, {0, 0}),
                                           label("HELLO", 24, "center")})})});
  const float small = extent(paint({1280, 720}), kYellow).size().y;
  const float large = extent(paint({2560, 1440}), kYellow).size().y;
  const float phone = extent(paint({720, 360}), kYellow).size().y;
  EXPECT_NEAR(large / small, 2.f, 0.1f);
  // 720 x 360 is half the reference height but 0.5625 of its width. The tolerance of 0.05 rules
  // out the width's ratio, so the scale has to be the height's.
  EXPECT_NEAR(phone / small, 0.5f, 0.05f);
}

TEST_F(UiDraw, OnlyActiveObjectsAndEnabledWidgetsDrawAndLaterSiblingsLieOnTop) {
  const ImU32 red = IM_COL32(255, 0, 0, 255), green = IM_COL32(0, 255, 0, 255);
  const ImU32 blue = IM_COL32(0, 0, 255, 255), grey = IM_COL32(128, 128, 128, 255);
  // Off is switched off while its child UnderOff is not, so blue must vanish through the parent
  // too. Hidden stays active and has just its Image disabled, below.
  load({canvas("Canvas",
               {object("Back", {at(0, 0, 200, 200), image({1, 0, 0, 1})},
                       {object("Front", {at(50, 50, 100, 100), image({0, 1, 0, 1})})}),
                object("Off", {at(0, 0, 200, 200), image({0, 0, 1, 1})},
                       {object("UnderOff", {at(0, 0, 50, 50), image({0, 0, 1, 1})})}, false),
                object("Hidden", {at(300, 0, 100, 100), image({0.5f, 0.5f, 0.5f, 1})})})});
  engine.find("Canvas/Hidden")->getComponent<engine::Image>()->setEnabled(false);
  const auto vs = paint();
  EXPECT_EQ(count(vs, blue), 0);
  EXPECT_EQ(count(vs, grey), 0);
  // Six corners are the two triangles of one rectangle. Both colours must be present before their
  // positions are compared.
  ASSERT_EQ(count(vs, red), 6);
  ASSERT_EQ(count(vs, green), 6);
  // The vertices are in drawing order, so an earlier iterator means drawn earlier and therefore
  // lying underneath.
  auto first = [&](ImU32 c) {
    return std::find_if(vs.begin(), vs.end(), [&](auto& v) { return v.col == c; });
  };
  EXPECT_LT(first(red), first(green)) << "a child draws over its parent";
  EXPECT_NEAR(extent(vs, green).min.x, 50.f, 1e-3f) << "placed inside its parent";

  // Switching the whole canvas off hides everything.
  engine.find("Canvas")->setActive(false);
  EXPECT_TRUE(paint().empty());
}

TEST_F(UiDraw, CanvasesDrawInTheirOrder) {
  const ImU32 red = IM_COL32(255, 0, 0, 255), green = IM_COL32(0, 255, 0, 255);
  // The canvas of order 5 is listed first, so drawing in the scene's own order would put green
  // before red and fail.
  load({canvas("Popup", {object("P", {at(0, 0, 100, 100), image({0, 1, 0, 1})})}, 5),
        canvas("Hud", {object("H", {at(0, 0, 100, 100), image({1, 0, 0, 1})})}, 0)});
  const auto vs = paint();
  auto first = [&](ImU32 c) {
    return std::find_if(vs.begin(), vs.end(), [&](auto& v) { return v.col == c; });
  };
  EXPECT_LT(first(red), first(green));
}

TEST_F(UiDraw, ButtonsShowTheirNormalHeldAndDisabledLooks) {
  // The Image is white, so the button's colours reach the vertices unchanged.
  load({canvas(
      "Canvas",
      {object("Go", {at(100, 100, 200, 100), image({1, 1, 1, 1}), {{"type", "Button"}}})})});
  auto& button = *engine.find("Canvas/Go")->getComponent<engine::Button>();
  button.pressedColor = {0.5f, 0.5f, 0.5f, 1.f};
  button.disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
  // The button is the one thing on the canvas, so the first vertex has its colour; 0 means nothing
  // was drawn.
  auto look = [&] {
    const auto vs = paint();
    return vs.empty() ? ImU32(0) : vs.front().col;
  };
  EXPECT_EQ(look(), IM_COL32(255, 255, 255, 255));

  // A finger held on it, as the window reports it.
  input.beginFrame();
  // The point lies inside the button, which spans 100 to 300 across and 100 to 200 down. The event
  // comes after beginFrame() and before runFrame(), so that frame's UI update sees the finger.
  input.pointerDown(0, {150, 150});
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(look(), IM_COL32(128, 128, 128, 255));

  input.beginFrame();
  // The finger is lifted before the button is disabled, so the last look comes from interactable
  // alone and not from a press still held.
  input.pointerUp(0, {150, 150});
  engine.runFrame(1.0 / 60.0);
  button.interactable = false;
  // 0.2 * 255 is 51, and the alpha of 0.5 gives 127.5, rounded to 128.
  EXPECT_EQ(look(), IM_COL32(51, 51, 51, 128));
}

TEST_F(UiDraw, ImagesWithATextureDrawItRightSideUp) {
  load({canvas("Canvas",
               {object("Wheel", {at(10, 20, 100, 100), image({1, 1, 1, 1}, "ui/wheel.png")})})});
  const auto vs = paint();
  ASSERT_EQ(vs.size(), 6u);
  // The corners lie at y = 20 or y = 120, so comparing with 50 separates the top ones from the
  // bottom ones.
  for (auto& v : vs) {
    EXPECT_EQ(v.texture, kPictureTexture);
    // The picture's top row (v = 1 on the GPU) at the rectangle's top.
    EXPECT_EQ(v.uv.y, v.pos.y < 50.f ? 1.f : 0.f);
  }
}

// The on-screen steering wheel turns its picture about Z: a positive angle must turn it clockwise
// as the player sees it (y runs down the screen), so the picture's top edge swings to the right.
TEST_F(UiDraw, APictureTurnedByAPositiveAngleTurnsClockwiseOnScreen) {
  // The box is square, so a quarter turn about its centre puts it back on the same 100 to 200
  // outline. What moves is which picture corner sits where, which the texture coordinates show.
  load({canvas("Canvas",
               {object("Wheel", {at(100, 100, 100, 100), image({1, 1, 1, 1}, "ui/wheel.png")})})});
  engine.find("Canvas/Wheel")
      ->transform()
      .setLocalRotation(engine::Transform::fromEuler({0.f, 0.f, 90.f}));
  const auto vs = paint();
  ASSERT_FALSE(vs.empty());
  for (auto& v : vs) {
    // The picture's top row (v = 1) now stands along its right side, its bottom row on the left.
    if (v.uv.y == 1.f) {
      EXPECT_NEAR(v.pos.x, 200.f, 1e-3f);
    } else if (v.uv.y == 0.f) {
      EXPECT_NEAR(v.pos.x, 100.f, 1e-3f);
    }
  }
}

TEST_F(UiDraw, AnImageFillsFromItsLeftEdge) {
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  load({canvas("Canvas", {object("Bar", {at(100, 100, 400, 50), image({1, 0, 0, 1})}),
                          object("Picture",
                                 {at(100, 300, 200, 100), image({1, 1, 1, 1}, "ui/wheel.png")})})});
  auto& bar = *engine.find("Canvas/Bar")->getComponent<engine::Image>();
  auto& picture = *engine.find("Canvas/Picture")->getComponent<engine::Image>();
  // A quarter of 400 is 100, so the bar ends at x = 200. Half of the 200-wide picture ends at 200
  // as well, and its u must stop at 0.5.
  bar.fillAmount = 0.25f;
  picture.fillAmount = 0.5f;
  auto vs = paint();
  const engine::Rect filled = extent(vs, red);
  EXPECT_NEAR(filled.min.x, 100.f, 1e-3f);
  EXPECT_NEAR(filled.max.x, 200.f, 1e-3f) << "a quarter of the width";
  EXPECT_NEAR(filled.size().y, 50.f, 1e-3f) << "the whole height";
  float right = 0.f, maxU = 0.f;
  for (auto& v : vs)
    if (v.texture == kPictureTexture) {
      right = std::max(right, v.pos.x);
      maxU = std::max(maxU, v.uv.x);
    }
  EXPECT_NEAR(right, 200.f, 1e-3f);
  EXPECT_NEAR(maxU, 0.5f, 1e-6f) << "the picture is cut, not squeezed";

  bar.fillAmount = 0.f;
  // Amounts outside 0 to 1 act as the nearest end: -1 draws nothing, and 3 below fills the bar to
  // 100 + 400 = 500.
  picture.fillAmount = -1.f;
  EXPECT_TRUE(paint().empty()) << "nothing of an empty bar shows";
  bar.fillAmount = 3.f;
  EXPECT_NEAR(extent(paint(), red).max.x, 500.f, 1e-3f) << "never past its rectangle";
}

// textBounds is what a layout check compares with the label's rectangle: it must be the box the
// painted glyphs take, for one line and for wrapped text.
TEST_F(UiDraw, TextBoundsCoverWhatIsPainted) {
  const std::string longText = "Drive the passenger to the station before the meter runs out";
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapped" : "one line");
    load({canvas("Canvas", {object("Note", {at(100, 100, 300, 300), label(wrap ? longText : "HELLO",
                                                                          30, "right", wrap)})})});
    const auto& note = *engine.find("Canvas/Note");
    // The last argument is the canvas scale, 1 because the window has the reference size. The
    // bounds are asked for outside an ImGui frame, before paint() opens one.
    const auto box = painter.textBounds(*note.getComponent<engine::TextLabel>(),
                                        *engine::screenRect(note, {1280, 720}), 1.f);
    ASSERT_TRUE(box);
    const engine::Rect glyphs = extent(paint(), kYellow);
    // Sideways the glyphs may stick out by up to a pixel; vertically the box of whole line heights
    // must contain them outright.
    EXPECT_LE(box->min.x, glyphs.min.x + 1.f);
    EXPECT_GE(box->max.x, glyphs.max.x - 1.f);
    EXPECT_LE(box->min.y, glyphs.min.y);
    EXPECT_GE(box->max.y, glyphs.max.y);
    EXPECT_NEAR(box->max.x, 400.f, 1.f) << "right-aligned";
    // One font height a line: one line, or three and more once wrapped.
    const float lines = box->size().y / 30.f;
    EXPECT_NEAR(lines, std::round(lines), 1e-3f);
    // Compared with wrap itself, so it tests both ways: the wrapped text needs three lines or more
    // and the short one must stay below that.
    EXPECT_EQ(std::round(lines) >= 3.f, wrap);
  }
  load({canvas("Canvas", {object("Empty", {at(0, 0, 100, 100), label("", 30, "center")})})});
  const auto& empty = *engine.find("Canvas/Empty");
  // An empty text gives no box at all, not one of zero size.
  EXPECT_FALSE(painter.textBounds(*empty.getComponent<engine::TextLabel>(),
                                  *engine::screenRect(empty, {1280, 720}), 1.f));
}

}  // namespace

// The backdrop is what a frame cleared in one colour shows of the UI: the first thing painted,
// only when it is a plain opaque picture over the whole screen. Anything else (a texture, a
// see-through or partial one, a label first) leaves none, and what paints nothing is passed by.
TEST_F(UiDraw, TheBackdropIsTheFirstPaintedThingOnlyWhenItIsPlainOpaqueAndWhole) {
  const json whole = rect({0, 0}, {1, 1}, {0, 0}, {0, 0});
  const engine::Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  // image() takes no fill amount, so it is added to the finished JSON.
  json partial = image(red);
  partial["fields"]["fillAmount"] = 0.5;
  json emptyFill = image(green);
  emptyFill["fields"]["fillAmount"] = 0;
  const json front = object("Front", {at(100, 100, 50, 50), image(green)});
  // An empty optional means no backdrop is expected. In the case of two canvases, Under has order
  // 0 and is painted first; it covers 10 x 10 pixels, so Top's full picture does not count.
  const struct {
    const char* name;
    json objects;
    std::optional<engine::Color> backdrop;
  } cases[] = {
      {"a plain opaque picture over the screen",
       {canvas("C", {object("B", {whole, image(red)})})},
       red},
      {"its children lie over it",
       {canvas("C", {object("B", {whole, image(red)}, json::array({front}))})},
       red},
      {"a textured one", {canvas("C", {object("B", {whole, image(red, "ui/wheel.png")})})}, {}},
      {"a see-through one", {canvas("C", {object("B", {whole, image({1, 0, 0, 0.5f})})})}, {}},
      {"one filled in part", {canvas("C", {object("B", {whole, partial})})}, {}},
      {"one short of the screen",
       {canvas("C", {object("B", {at(0, 0, 1280, 700), image(red)})})},
       {}},
      {"a label painted before it",
       {canvas("C", {object("L", {whole, label("HI", 30, "center")}),
                     object("B", {whole, image(red)})})},
       {}},
      {"a picture of nothing, then the plain one",
       {canvas("C", {object("Clear", {whole, image({0, 0, 0, 0})}),
                     object("None", {whole, emptyFill}), object("B", {whole, image(green)})})},
       green},
      {"a switched-off one, then the plain one",
       {canvas("C", {object("Off", {whole, image(red)}, json::array(), false),
                     object("B", {whole, image(green)})})},
       green},
      {"the canvas painted first decides",
       {canvas("Top", {object("T", {whole, image(red)})}, 5),
        canvas("Under", {object("U", {at(0, 0, 10, 10), image(green)})}, 0)},
       {}},
      {"no UI", json::array(), {}},
  };
  for (const auto& c : cases) {
    load(c.objects);
    const auto got = painter.backdrop(engine, {1280, 720});
    // Stops the test on a mismatch, so that c.backdrop is known to hold a value where it is read
    // below.
    ASSERT_EQ(got.has_value(), c.backdrop.has_value()) << c.name;
    if (got) {
      // Compared as packed colours of 8 bits a channel, the form in which paint() writes them to
      // the vertices.
      EXPECT_EQ(engine::toImColor(*got), engine::toImColor(*c.backdrop)) << c.name;
      // What paint() draws first is that colour over the whole screen.
      const auto vs = paint();
      ASSERT_FALSE(vs.empty()) << c.name;
      EXPECT_EQ(vs.front().col, engine::toImColor(*c.backdrop)) << c.name;
      EXPECT_EQ(extent(vs, vs.front().col).max.x, 1280.f) << c.name;
    }
  }
}
