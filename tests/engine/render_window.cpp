// The window test: a real window and GL context (a virtual display under ctest), a small scene
// drawn by the Renderer, written as a PNG and read back. The picture must show the scene (the
// ground, the coloured blocks where the camera looks, a textured crate, a blob shadow) and the
// UI (the banner's "HELLO TAXI", the button), and the renderer must keep to its draw-call budget.
// Skipped when SDL cannot open a window. TAXI_GL=es runs them all on an OpenGL ES 3.0 context, the
// phones' API (ctest runs them once each way).
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Type.h"
#include "engine/input/Input.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/render/DynamicBatch.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Png.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/ProgramInterface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shaders.h"
#include "engine/render/Window.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/SceneTypes.h"
#include "engine/scene/StaticBatch.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"

namespace {

namespace fs = std::filesystem;

const fs::path kShots = TAXI_SHOT_DIR;
const fs::path kSource = TAXI_SOURCE_DIR;

// A checker of magenta and cyan, made here so the test needs no binary fixture.
void writeChecker(const fs::path& file) {
  engine::Pixels p;
  p.width = p.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool odd = ((x / 16) + (y / 16)) % 2;
      for (uint8_t c : odd ? std::array<uint8_t, 4>{255, 0, 255, 255}
                           : std::array<uint8_t, 4>{0, 255, 255, 255})
        p.rgba.push_back(c);
    }
  ASSERT_TRUE(engine::writePng(file, p));
}

struct Rgb {
  int r, g, b;
};
Rgb at(const engine::Pixels& p, int x, int y) {
  const uint8_t* c = p.at(x, y);
  return {c[0], c[1], c[2]};
}

// Pixels of a region (clipped to the picture) that pass a test.
template <class Pred>
int countIn(const engine::Pixels& p, engine::Rect r, Pred pred) {
  int n = 0;
  for (int y = std::max(0, int(r.min.y)); y < std::min(p.height, int(r.max.y)); ++y)
    for (int x = std::max(0, int(r.min.x)); x < std::min(p.width, int(r.max.x)); ++x)
      if (pred(at(p, x, y))) ++n;
  return n;
}

bool nearWhite(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }

bool wantEs() {
  const char* v = std::getenv("TAXI_GL");
  return v && std::string_view(v) == "es";
}

// Every GL error raised since the last call: a call or an argument that the context lacks (a
// desktop-only one on ES, say) shows here, where the picture might not show it.
std::vector<GLenum> glErrors() {
  std::vector<GLenum> out;
  for (GLenum e = glGetError(); e != GL_NO_ERROR && out.size() < 16; e = glGetError())
    out.push_back(e);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine::registerSceneTypes();
    engine::WindowOptions options{"render test", 1280, 720, false, false};
    options.gles = wantEs();
    try {
      window = std::make_unique<engine::Window>(input, options);
    } catch (const engine::WindowError& e) {
      // A display with desktop GL but no ES would let the ES run pass by skipping: it fails.
      if (options.gles && desktopWindowOpens()) FAIL() << "no ES context here: " << e.what();
      GTEST_SKIP() << "no window here: " << e.what();
    }
    fs::create_directories(kShots / "assets/textures");
    writeChecker(kShots / "assets/textures/checker.png");
    renderer = std::make_unique<engine::Renderer>(
        engine, *window,
        engine::RendererOptions{kShots / "assets", kSource / "assets/fonts/DejaVuSans.ttf"});
    engine.addModule(renderer.get());
    engine.addModule(&ui);
  }
  void TearDown() override {
    if (renderer) engine.removeModule(renderer.get());
    engine.removeModule(&ui);
    renderer.reset();
    window.reset();
  }

  bool desktopWindowOpens() {
    try {
      engine::Window desktop(input, engine::WindowOptions{"render test", 320, 240, false, false});
      return true;
    } catch (const engine::WindowError&) {
      return false;
    }
  }

  void loadTestScene() {
    engine.replaceScene(engine::loadSceneFile(kSource / "tests/fixtures/render/test_scene.json"));
  }
  void frame() {
    ASSERT_TRUE(window->pumpEvents());
    engine.runFrame(1.0 / 60.0);
  }
  glm::vec2 screen() const { return glm::vec2(window->drawableSize()); }
  // Where a world point shows in window pixels.
  glm::vec2 onScreen(glm::vec3 world) {
    auto* cam = engine.find("Main Camera")->getComponent<engine::Camera>();
    const glm::vec2 s = screen();
    const glm::vec4 clip =
        cam->projectionMatrix(s.x / s.y) * cam->viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * s.x, (0.5f - ndc.y * 0.5f) * s.y};
  }
  engine::Rect rectOf(const std::string& path) {
    auto r = engine::screenRect(*engine.find(path), screen());
    EXPECT_TRUE(r) << path;
    return r.value_or(engine::Rect{});
  }

  engine::ControlledPlatform platform;
  engine::Input input;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr, &input}};
  engine::UISystem ui{engine};
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Renderer> renderer;
};

TEST_F(WindowTest, TheScreenshotShowsTheSceneAndTheUiText) {
  loadTestScene();
  frame();
  const fs::path file = kShots / "render_window_scene.png";
  std::string error;
  ASSERT_TRUE(renderer->screenshot(file, &error)) << error;
  EXPECT_EQ(glErrors(), std::vector<GLenum>{}) << "drawing and reading back the frame";
  auto shot = engine::readPng(file, &error);
  ASSERT_TRUE(shot) << error;
  ASSERT_EQ(glm::ivec2(shot->width, shot->height), window->drawableSize());

  // Not a blank frame: many distinct colours (to 4 bits a channel).
  std::set<int> colours;
  for (int y = 0; y < shot->height; y += 2)
    for (int x = 0; x < shot->width; x += 2) {
      const Rgb c = at(*shot, x, y);
      colours.insert((c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4));
    }
  EXPECT_GT(colours.size(), 40u);

  // The red block where the camera looks, the sky above the horizon, the ground below.
  const glm::vec2 red = onScreen({0, 1, 0});
  EXPECT_NEAR(red.x, shot->width / 2.f, 2.f);
  const auto reddish = [](Rgb c) { return c.r > 90 && c.r > 2 * c.g && c.r > 2 * c.b; };
  EXPECT_GT(countIn(*shot, {red - 40.f, red + 40.f}, reddish), 5000);
  // The sky is the camera's colour as given, on either context (an sRGB-encoding back buffer
  // would lift 0.9 to 0.95).
  const Rgb sky = at(*shot, 20, 200);
  EXPECT_NEAR(sky.b, 0.9 * 255, 3);
  const glm::vec2 ground = onScreen({-8, 0, -6});
  const Rgb grass = at(*shot, int(ground.x), int(ground.y));
  EXPECT_GT(grass.g, grass.b);
  EXPECT_GT(grass.g, 60);
  // The blue block and the yellow tower to either side.
  const glm::vec2 blue = onScreen({-6, 1, 4}), tower = onScreen({6, 1, 4});
  EXPECT_GT(
      countIn(*shot, {blue - 10.f, blue + 10.f}, [](Rgb c) { return c.b > 2 * c.r && c.b > 90; }),
      300);
  EXPECT_GT(countIn(*shot, {tower - 6.f, tower + 6.f},
                    [](Rgb c) { return c.r > 120 && c.g > 100 && c.b < 60; }),
            100);

  // The crate shows both colours of its texture.
  const glm::vec2 crate = onScreen({3.5f, 0.75f, -3});
  const engine::Rect crateBox{crate - 25.f, crate + 25.f};
  EXPECT_GT(countIn(*shot, crateBox, [](Rgb c) { return c.r > 100 && c.b > 100 && c.g < 60; }),
            100);
  EXPECT_GT(countIn(*shot, crateBox, [](Rgb c) { return c.g > 100 && c.b > 100 && c.r < 60; }),
            100);

  // The ramp given as data, purple.
  const glm::vec2 ramp = onScreen({-5, 0.5f, -7});
  EXPECT_GT(countIn(*shot, {ramp - 12.f, ramp + 12.f},
                    [](Rgb c) { return c.r > 70 && c.b > 100 && c.g < c.r / 2; }),
            300);

  // A blob shadow darkens the ground under the ball; the ground beside it is untouched.
  const glm::vec2 under = onScreen({5, 0, -6}), beside = onScreen({8, 0, -6});
  const Rgb shaded = at(*shot, int(under.x), int(under.y)),
            lit = at(*shot, int(beside.x), int(beside.y));
  EXPECT_LT(shaded.g, lit.g * 0.85) << "shadow " << shaded.g << " ground " << lit.g;

  // The UI: the banner's text inside its rectangle, the orange button in its corner.
  const engine::Rect title = rectOf("Canvas/Banner/Title");
  const int textPixels = countIn(*shot, title, nearWhite);
  EXPECT_GT(textPixels, 1500);
  EXPECT_LT(textPixels, int(title.size().x * title.size().y) / 3) << "text, not a white block";
  const engine::Rect go = rectOf("Canvas/Go");
  const Rgb orange = at(*shot, int(go.min.x) + 8, int(go.min.y) + 8);
  EXPECT_GT(orange.r, 230);
  EXPECT_NEAR(orange.g, 0.45 * 255, 4);
  EXPECT_LT(orange.b, 40);
  EXPECT_GT(countIn(*shot, go, [](Rgb c) { return c.r < 60 && c.g < 60; }), 200) << "its GO label";

  // Without its text the banner has no white at all: what was counted was the text.
  engine.find("Canvas/Banner/Title")->getComponent<engine::TextLabel>()->text = "";
  const engine::Pixels blank = renderer->capture();
  EXPECT_EQ(countIn(blank, title, nearWhite), 0);
}

TEST_F(WindowTest, StaticObjectsDrawInAFewBatchesAndMovingOnesByMaterial) {
  loadTestScene();
  frame();
  const engine::RenderStats& s = renderer->stats();
  // Plain colours share one buffer, the checker texture has another; of the three moving objects
  // the taxi and the ball share a material and the ramp given as data (drawn from both sides)
  // has its own; one draw for the two shadows.
  EXPECT_EQ(s.staticObjects, 5);
  EXPECT_EQ(s.staticBatches, 2);
  EXPECT_EQ(s.dynamicObjects, 3);
  EXPECT_EQ(s.shadows, 2);
  EXPECT_EQ(s.dynamicDraws, 2);
  EXPECT_EQ(s.sceneDrawCalls, 2 + 2 + 1);
  EXPECT_GT(s.triangles, 800);
  EXPECT_GT(s.uiDrawCalls, 0);

  // A city block of 2,000 more static boxes in four materials adds two buffers, not 2,000 draws.
  auto& city = engine.createObject("City");
  for (int i = 0; i < 2000; ++i) {
    auto& o = engine.createObject("B" + std::to_string(i), &city);
    o.transform().setLocalPosition({float(i % 40) * 4.f - 80.f, 0.5f, 30.f + float(i / 40) * 4.f});
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.isStatic = true;
    r.color = {0.3f + 0.1f * float(i % 5), 0.4f, 0.5f, 1.f};
    r.texture = i % 2 ? "textures/checker.png" : (i % 3 ? "textures/missing.png" : "");
  }
  frame();
  EXPECT_EQ(s.staticObjects, 2005);
  EXPECT_EQ(s.staticBatches, 3);
  EXPECT_EQ(s.sceneDrawCalls, 3 + 2 + 1);
  EXPECT_GT(s.triangles, 2000 * 12);
  // The missing picture is named once in the log, and drawn plain.
  int missing = 0;
  for (auto& l : platform.logLines())
    missing += l.find("textures/missing.png") != std::string::npos;
  EXPECT_EQ(missing, 1);

  // A dynamic object behind the camera is not drawn.
  const long long before = s.triangles;
  engine.find("Taxi")->transform().setLocalPosition({0, 1, -40});
  frame();
  EXPECT_EQ(s.culled, 1);
  EXPECT_EQ(s.dynamicObjects, 3);
  EXPECT_EQ(s.sceneDrawCalls, 3 + 2 + 1);
  EXPECT_LT(s.triangles, before) << "the taxi's box is out of the merged draw";

  // Switching the city off redoes the merge without it.
  city.setActive(false);
  frame();
  EXPECT_EQ(s.staticObjects, 5);
  EXPECT_EQ(s.staticBatches, 2);
}

// A small moving part that asks to be hidden below a size on screen (a crowd's eye) is drawn while
// it spans more pixels than that and left out once it spans fewer; one that does not ask is drawn
// however small it is.
TEST_F(WindowTest, ASmallPartIsLeftOutOnceItIsUnderItsPixelsOnScreen) {
  loadTestScene();
  frame();
  const engine::RenderStats& s = renderer->stats();
  const auto* cam = engine.find("Main Camera");
  const glm::vec3 eye = cam->transform().position();
  const glm::vec3 ahead = cam->transform().rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 up = cam->transform().rotation() * glm::vec3(0, 1, 0);
  auto& eyeBall = engine.createObject("Eye");
  eyeBall.transform().setLocalScale(glm::vec3(0.05f));
  auto& r = eyeBall.addComponent<engine::MeshRenderer>();
  r.mesh = engine::MeshKind::sphere;
  r.hideBelowPixels = 3.f;
  // How many pixels high the part shows at a distance straight ahead.
  auto pixelsAt = [&](float d) {
    const glm::vec3 at = eye + ahead * d;
    return std::abs(onScreen(at + up * 0.025f).y - onScreen(at - up * 0.025f).y);
  };
  struct Case {
    float distance;
    bool hideSmall;
    bool drawn;
  };
  for (const Case& c :
       {Case{3.f, true, true}, Case{120.f, true, false}, Case{120.f, false, true}}) {
    SCOPED_TRACE(c.distance);
    ASSERT_GT(pixelsAt(3.f), 3.f * 3.f);
    ASSERT_LT(pixelsAt(120.f), 1.f);
    r.hideBelowPixels = c.hideSmall ? 3.f : 0.f;
    eyeBall.transform().setLocalPosition(eye + ahead * c.distance);
    frame();
    const int culledBefore = s.culled;
    eyeBall.setActive(false);
    frame();
    const int culledWithout = s.culled;
    eyeBall.setActive(true);
    EXPECT_EQ(culledBefore - culledWithout, c.drawn ? 0 : 1);
  }
}

// The moving objects' stream grows for a crowd and, once the crowd is gone for a couple of
// seconds, gives its storage back: a busy level does not leave its size to the rest of a session.
TEST_F(WindowTest, TheMovingObjectsStreamGivesBackWhatACrowdTook) {
  loadTestScene();
  frame();
  const long long quiet = renderer->memory().streamBuffers;
  auto& crowd = engine.createObject("Crowd");
  for (int i = 0; i < 200; ++i) {
    auto& o = engine.createObject("P" + std::to_string(i), &crowd);
    o.transform().setLocalPosition({float(i % 20) * 1.2f - 12.f, 0.3f, 12.f + float(i / 20)});
    o.transform().setLocalScale(glm::vec3(0.5f));
    o.addComponent<engine::MeshRenderer>().mesh = engine::MeshKind::sphere;
  }
  frame();
  const long long busy = renderer->memory().streamBuffers;
  ASSERT_GT(busy, quiet + 200 * 200 * static_cast<long long>(sizeof(engine::BatchVertex)));
  crowd.setActive(false);
  // A short lull keeps the storage: the crowd may be back round the corner.
  for (int i = 0; i < engine::DynamicBatch::kShrinkFrames / 2; ++i) frame();
  EXPECT_EQ(renderer->memory().streamBuffers, busy);
  for (int i = 0; i < engine::DynamicBatch::kShrinkFrames; ++i) frame();
  EXPECT_EQ(renderer->memory().streamBuffers, quiet);
  // And the stream still draws what comes back.
  crowd.setActive(true);
  frame();
  EXPECT_EQ(renderer->memory().streamBuffers, busy);
  EXPECT_EQ(renderer->stats().culled, 0);
  EXPECT_EQ(glErrors(), std::vector<GLenum>{});
}

TEST_F(WindowTest, AHundredMovingObjectsDrawInAFewCallsAndShowWhereTheyAre) {
  loadTestScene();
  frame();
  const engine::RenderStats& s = renderer->stats();
  const int before = s.sceneDrawCalls;
  ASSERT_EQ(s.dynamicDraws, 2);  // the fixture's plain and two-sided moving ones

  // A crowd in three kinds at the back of the ground: plain boxes in many colours (they join the
  // taxi's material), checker spheres and glowing boxes; one of the glowing ones is green.
  auto& crowd = engine.createObject("Crowd");
  std::vector<engine::SceneObject*> people;
  for (int i = 0; i < 100; ++i) {
    auto& o = engine.createObject("P" + std::to_string(i), &crowd);
    o.transform().setLocalPosition(
        {float(i % 20) * 1.2f - 12.f, 0.3f, 12.f + float(i / 20) * 1.5f});
    o.transform().setLocalScale(glm::vec3(0.5f));
    auto& r = o.addComponent<engine::MeshRenderer>();
    if (i % 10 < 4) {
      r.color = {0.2f + 0.02f * float(i % 30), 0.3f, 0.6f, 1.f};
    } else if (i % 10 < 7) {
      r.mesh = engine::MeshKind::sphere;
      r.texture = "textures/checker.png";
    } else {
      r.emission = 1.f;
      r.color = {1.f, 0.9f, 0.3f, 1.f};
    }
    people.push_back(&o);
  }
  engine::SceneObject& mover = *people[9];
  auto* moverRenderer = mover.getComponent<engine::MeshRenderer>();
  moverRenderer->color = {0.f, 1.f, 0.f, 1.f};
  mover.transform().setLocalScale(glm::vec3(1.2f));
  const glm::vec3 from(-9, 0.6f, -5), to(0.5f, 0.6f, -8);
  mover.transform().setLocalPosition(from);
  // Four blended ones, far to near: two plain, a checker, a plain; the two far plain ones are
  // neighbours in drawing order and share a draw, the checker between keeps the near one apart.
  for (int i = 0; i < 4; ++i) {
    auto& o = engine.createObject("Glass" + std::to_string(i), &crowd);
    o.transform().setLocalPosition({-2.f + float(i), 2.5f, 18.f - 2.f * float(i)});
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.color = {0.9f, 0.9f, 1.f, 0.5f};
    if (i == 2) r.texture = "textures/checker.png";
  }
  frame();
  EXPECT_EQ(s.dynamicObjects, 3 + 104);
  EXPECT_EQ(s.culled, 0);
  EXPECT_EQ(s.dynamicDraws, 2 + 2 + 3);
  EXPECT_EQ(s.sceneDrawCalls, before + 2 + 3) << "104 more moving objects, 5 more draws";
  EXPECT_EQ(glErrors(), std::vector<GLenum>{});

  // The green one shows where it stands, and where it went once it moves; nothing is left behind.
  const auto green = [](Rgb c) { return c.g > 200 && c.r < 40 && c.b < 40; };
  auto greenAround = [&](const engine::Pixels& shot, glm::vec3 p) {
    const glm::vec2 at = onScreen(p);
    return countIn(shot, {at - 15.f, at + 15.f}, green);
  };
  const engine::Pixels first = renderer->capture();
  EXPECT_GT(greenAround(first, from), 200);
  EXPECT_EQ(greenAround(first, to), 0);
  mover.transform().setLocalPosition(to);
  frame();
  const engine::Pixels moved = renderer->capture();
  EXPECT_EQ(greenAround(moved, from), 0);
  EXPECT_GT(greenAround(moved, to), 200);
  // And a colour change shows at once too, though the renderer kept the same material group.
  moverRenderer->color = {1.f, 0.f, 1.f, 1.f};
  EXPECT_EQ(greenAround(renderer->capture(), to), 0);
  EXPECT_EQ(s.dynamicDraws, 2 + 2 + 3);
}

TEST_F(WindowTest, EventsReachTheInputAndF3TogglesTheOverlay) {
  loadTestScene();
  renderer->setOverlay(false);
  frame();
  const int uiCalls = renderer->stats().uiDrawCalls;
  const engine::Rect corner{{0, 0}, {300, 90}};
  const int whiteBefore = countIn(renderer->capture(), corner, nearWhite);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_F3;
  e.key.windowID = SDL_GetWindowID(window->sdlWindow());
  SDL_PushEvent(&e);
  frame();
  EXPECT_TRUE(input.key("F3"));
  EXPECT_TRUE(renderer->overlay());
  EXPECT_GT(renderer->stats().uiDrawCalls, uiCalls - 1);
  EXPECT_GT(countIn(renderer->capture(), corner, nearWhite), whiteBefore + 200)
      << "the overlay's text";

  // Focus changes go to the callback (the app queues them for the scripts).
  std::vector<bool> focus;
  window->onFocus = [&](bool on) { focus.push_back(on); };
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.event = what;
    f.window.windowID = SDL_GetWindowID(window->sdlWindow());
    SDL_PushEvent(&f);
  }
  frame();
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));

  // F11 switches to fullscreen and back.
  e.key.keysym.scancode = SDL_SCANCODE_F11;
  SDL_PushEvent(&e);
  frame();
  EXPECT_TRUE(window->fullscreen());
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  e.type = SDL_KEYDOWN;
  SDL_PushEvent(&e);
  frame();
  EXPECT_FALSE(window->fullscreen());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->pumpEvents());
}

// Controllers are not part of the window's opening: they start when asked, once, and stop with
// the window.
TEST_F(WindowTest, ControllersStartWhenAskedAndStopWithTheWindow) {
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  window->openControllers();
  window->openControllers();
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) GTEST_SKIP() << "no controller support here";
  engine.removeModule(renderer.get());
  renderer.reset();
  window.reset();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

TEST_F(WindowTest, TheContextIsTheKindAskedForAndTheShadersSayWhich) {
  EXPECT_EQ(window->gles(), wantEs());
  EXPECT_EQ(!epoxy_is_desktop_gl(), wantEs());
  EXPECT_GE(epoxy_gl_version(), wantEs() ? 30 : 33);
  const std::string_view header = engine::glslHeader();
  EXPECT_EQ(header.substr(0, header.find('\n')),
            wantEs() ? "#version 300 es" : "#version 330 core");
}

// Every program also compiles as OpenGL ES 3.0 (on a desktop context where the driver can check
// that), so the renderer runs on phones unchanged.
TEST_F(WindowTest, EveryShaderKeepsToTheEsSubset) {
  if (epoxy_is_desktop_gl() && !epoxy_has_gl_extension("GL_ARB_ES3_compatibility"))
    GTEST_SKIP() << "this driver cannot compile ES shaders";
  for (const engine::ShaderSource& s : engine::allShaders()) {
    std::string error;
    const unsigned program =
        engine::compileProgram(s.vertex, s.fragment, error, engine::glslEsHeader());
    EXPECT_NE(program, 0u) << s.name << ": " << error;
    glDeleteProgram(program);
  }
}

TEST_F(WindowTest, TheUiFollowsTheWindowSize) {
  loadTestScene();
  SDL_SetWindowSize(window->sdlWindow(), 800, 600);
  for (int i = 0; i < 20 && window->drawableSize() != glm::ivec2(800, 600); ++i) {
    SDL_Delay(10);  // the display server answers in its own time
    window->pumpEvents();
  }
  if (window->drawableSize() != glm::ivec2(800, 600))
    GTEST_SKIP() << "this display does not resize windows";
  frame();
  EXPECT_EQ(input.screenSize, glm::vec2(800, 600));
  const engine::Pixels shot = renderer->capture();
  ASSERT_EQ(shot.width, 800);
  const engine::Rect title = rectOf("Canvas/Banner/Title");
  EXPECT_NEAR(title.size().y, 100.f * 600.f / 720.f, 0.5f);
  EXPECT_GT(countIn(shot, title, nearWhite), 800);
  const engine::Rect go = rectOf("Canvas/Go");
  EXPECT_NEAR(go.max.x, 800.f - 20.f * 600.f / 720.f, 0.5f);
  EXPECT_GT(at(shot, int(go.min.x) + 6, int(go.min.y) + 6).r, 230);
  ASSERT_TRUE(engine::writePng(kShots / "render_window_800x600.png", shot));
}

// The warm-up draws into the back buffer before the frame's own picture: every frame it runs in
// must come out exactly as a frame without it, with no corner of it showing and no state left.
TEST_F(WindowTest, TheWarmUpLeavesEveryFrameAsItWouldBe) {
  loadTestScene();
  frame();  // the first frame goes out before any warm-up
  EXPECT_FALSE(renderer->warmedUp());
  const std::vector<uint8_t> first = window->readPixels();
  int frames = 0;
  while (!renderer->warmedUp() && frames < 600) {
    frame();
    ++frames;
    ASSERT_TRUE(window->readPixels() == first) << "frame " << frames << " of the warm-up";
  }
  ASSERT_TRUE(renderer->warmedUp());
  EXPECT_GT(frames, 0);
  frame();
  EXPECT_TRUE(window->readPixels() == first) << "the first frame after it";
}

// A renderer asked to cover until warm shows the loading cover, not the scene, in every frame
// before its warm-up is done (the first frame of a first start compiles nothing for the 3D), and
// while the app says its scene is loading; then the scene as a renderer without a cover draws it.
TEST_F(WindowTest, TheLoadingCoverShowsUntilTheWarmUpIsDoneAndWhileTheSceneLoads) {
  loadTestScene();
  frame();
  const std::vector<uint8_t> scene = window->readPixels();
  engine.removeModule(renderer.get());
  renderer.reset();
  engine::RendererOptions options{kShots / "assets", kSource / "assets/fonts/DejaVuSans.ttf"};
  options.coverUntilWarm = true;
  renderer = std::make_unique<engine::Renderer>(engine, *window, options);
  engine.addModule(renderer.get());
  auto covered = [&] {
    const engine::Pixels p = renderer->capture();
    const Rgb corner = at(p, 5, 5), middle = at(p, p.width / 2, p.height / 2 - 40);
    // The splash's yellow all round, and the dark "Loading..." in the middle.
    return corner.r > 230 && corner.g > 180 && corner.g < 215 && corner.b < 40 &&
           std::abs(middle.r - corner.r) < 8 &&
           countIn(p,
                   {{p.width / 2.f - 120, p.height / 2.f - 30},
                    {p.width / 2.f + 120, p.height / 2.f + 30}},
                   [](Rgb c) { return c.r < 80 && c.g < 80 && c.b < 80; }) > 100;
  };
  frame();
  EXPECT_TRUE(renderer->covering()) << "the first frame";
  EXPECT_EQ(renderer->stats().sceneDrawCalls, 0);
  EXPECT_TRUE(window->readPixels() != scene);
  EXPECT_TRUE(covered());
  int frames = 0;
  while (!renderer->warmedUp() && frames < 600) {
    frame();
    ++frames;
    // The frame that finishes the warm-up too: the scene's first frame carries none of it.
    ASSERT_TRUE(renderer->covering()) << "warm-up frame " << frames;
  }
  ASSERT_TRUE(renderer->warmedUp());
  frame();
  EXPECT_FALSE(renderer->covering());
  EXPECT_TRUE(window->readPixels() == scene) << "the scene, once warm";

  renderer->setLoading(true);
  frame();
  EXPECT_TRUE(renderer->covering());
  EXPECT_TRUE(covered()) << "while the scene loads";
  renderer->setLoading(false);
  frame();
  EXPECT_TRUE(window->readPixels() == scene);
  EXPECT_TRUE(glErrors().empty());
}

// The GL programs alive in the context: their names are small numbers, and a few hundred cover
// every program a renderer makes.
int livePrograms() {
  int n = 0;
  for (GLuint name = 1; name < 512; ++name) n += glIsProgram(name) ? 1 : 0;
  return n;
}

// Every pixel of the back buffer is the one colour of its first.
bool allOneColour(const std::vector<uint8_t>& rgba) {
  for (std::size_t i = 4; i + 3 < rgba.size(); i += 4)
    if (!std::equal(rgba.begin() + i, rgba.begin() + i + 4, rgba.begin())) return false;
  return !rgba.empty();
}

// A splash as the game's first scene has it: a background of one colour over the screen, a
// picture and a title.
void loadSplash(engine::Engine& engine) {
  const nlohmann::json whole = {{"type", "UIRect"},
                                {"fields",
                                 {{"anchorMin", {0, 0}},
                                  {"anchorMax", {1, 1}},
                                  {"offsetMin", {0, 0}},
                                  {"offsetMax", {0, 0}}}}};
  nlohmann::json picture = whole;
  picture["fields"]["offsetMin"] = {400, 60};
  picture["fields"]["offsetMax"] = {-400, -560};
  const nlohmann::json objects = {
      {{"name", "Splash"},
       {"components", {{{"type", "Canvas"}, {"fields", {{"referenceResolution", {1280, 720}}}}}}},
       {"children",
        {{{"name", "Background"},
          {"components",
           {whole, {{"type", "Image"}, {"fields", {{"color", {0.2, 0.4, 0.8, 1}}}}}}}},
         {{"name", "Checker"},
          {"components",
           {picture, {{"type", "Image"}, {"fields", {{"texture", "textures/checker.png"}}}}}}},
         {{"name", "Title"},
          {"components",
           {whole,
            {{"type", "TextLabel"},
             {"fields", {{"text", "TAXI"}, {"size", 150}, {"color", {0.1, 0.1, 0.1, 1}}}}}}}}}}}};
  engine.replaceScene(
      engine::parseScene({{"scene", "Splash"}, {"objects", objects}}, "mem/splash.json"));
}

// A first start's renderer opens on the backdrop: its first frame is the screen cleared in the
// UI's backdrop colour, drawn with no GL program at all; the next ones make the UI's program and
// draw once with each texture the UI uses (the font's, the checker's), still showing only the
// backdrop; the frame after that is the frame in full, as a renderer that does not open so draws
// it, and still with the UI's program alone (the 3D ones wait for the frames after it).
TEST_F(WindowTest, AFirstFrameOnTheBackdropNeedsNoProgramAndTheFullFrameFollowsSoon) {
  loadSplash(engine);
  frame();
  const std::vector<uint8_t> full = window->readPixels();
  ASSERT_FALSE(allOneColour(full));
  engine.removeModule(renderer.get());
  renderer.reset();
  glUseProgram(0);  // a deleted program lives on while it is the current one
  ASSERT_EQ(livePrograms(), 0) << "the first renderer's programs went with it";

  engine::RendererOptions options{kShots / "assets", kSource / "assets/fonts/DejaVuSans.ttf"};
  options.openOnBackdrop = true;
  options.coverUntilWarm = true;
  renderer = std::make_unique<engine::Renderer>(engine, *window, options);
  engine.addModule(renderer.get());
  EXPECT_EQ(livePrograms(), 0) << "made with no program";
  frame();
  EXPECT_TRUE(renderer->opening());
  EXPECT_FALSE(renderer->covering());
  EXPECT_EQ(livePrograms(), 0) << "the first frame";
  EXPECT_EQ(renderer->stats().drawCalls, 0);
  const std::vector<uint8_t> backdrop = window->readPixels();
  EXPECT_TRUE(allOneColour(backdrop));
  EXPECT_TRUE(std::equal(backdrop.begin(), backdrop.begin() + 4, full.begin()))
      << "the background's colour, as the full frame shows it in its corner";

  // As the app does behind its first frame.
  renderer->prepareUi();
  EXPECT_EQ(livePrograms(), 1) << "the UI's program";
  int frames = 1;
  while (renderer->opening() && frames < 20) {
    frame();
    ++frames;
    if (renderer->opening()) {
      ASSERT_TRUE(window->readPixels() == backdrop) << "opening frame " << frames;
      EXPECT_EQ(renderer->stats().drawCalls, 0);
    }
  }
  EXPECT_EQ(frames, 4) << "the backdrop, the font's texture, the checker's, then the full frame";
  EXPECT_TRUE(window->readPixels() == full) << "the first frame in full";
  EXPECT_EQ(livePrograms(), 1);
  EXPECT_FALSE(renderer->warmedUp());
  // The 3D warm-up follows as without the opening.
  while (!renderer->warmedUp() && frames < 600) {
    frame();
    ++frames;
    ASSERT_TRUE(window->readPixels() == full) << "warm-up frame " << frames;
  }
  EXPECT_TRUE(renderer->warmedUp());
  EXPECT_TRUE(glErrors().empty());
}

// The loading cover's first frame (a level started straight away) opens on the cover's colour.
TEST_F(WindowTest, ACoveredFirstFrameOnTheBackdropIsTheCoversColour) {
  loadSplash(engine);
  engine.removeModule(renderer.get());
  renderer.reset();
  glUseProgram(0);
  engine::RendererOptions options{kShots / "assets", kSource / "assets/fonts/DejaVuSans.ttf"};
  options.openOnBackdrop = true;
  renderer = std::make_unique<engine::Renderer>(engine, *window, options);
  engine.addModule(renderer.get());
  renderer->setLoading(true);
  frame();
  EXPECT_TRUE(renderer->covering());
  EXPECT_EQ(livePrograms(), 0);
  const engine::Pixels p = renderer->capture();
  EXPECT_TRUE(allOneColour(p.rgba));
  const Rgb c = at(p, 5, 5);
  EXPECT_TRUE(c.r > 230 && c.g > 180 && c.g < 215 && c.b < 40) << c.r << "," << c.g << "," << c.b;
}

TEST_F(WindowTest, TheRendererCountsWhatItHolds) {
  loadTestScene();
  frame();
  const engine::RenderMemory m = renderer->memory();
  // The merged buffers hold what the batcher made of the scene's static renderers.
  std::vector<const engine::MeshRenderer*> statics;
  engine.forEachObject([&](engine::SceneObject& o) {
    if (auto* r = o.getComponent<engine::MeshRenderer>(); r && r->isStatic) statics.push_back(r);
  });
  long long merged = 0;
  for (const auto& b : engine::buildStaticBatches(statics))
    merged += static_cast<long long>(b.vertices.size() * sizeof(engine::BatchVertex) +
                                     b.indices.size() * sizeof(uint32_t));
  EXPECT_EQ(m.staticBuffers, merged);
  EXPECT_EQ(m.staticBatches, 2);
  // The five shapes and the ramp given as data, whose mesh stays on the CPU for its shadow.
  EXPECT_GT(m.meshBuffers, 0);
  EXPECT_EQ(m.customMeshes, 1);
  EXPECT_GT(m.cpuMeshes, 0);
  // The checker, 64 x 64 with its mipmaps, is the one picture read so far.
  EXPECT_EQ(m.textureCount, 1);
  EXPECT_EQ(m.textures, 64 * 64 * 4 + 64 * 64 * 4 / 3);
  // The font atlas: one byte a texel in GL, and no copy left on the CPU.
  EXPECT_GT(m.atlasSize.x * m.atlasSize.y, 0);
  EXPECT_EQ(m.fontAtlas, static_cast<long long>(m.atlasSize.x) * m.atlasSize.y);
  EXPECT_EQ(m.cpuFontAtlas, 0);
  EXPECT_GT(m.streamBuffers, 0);

  // A new scene lets the old one's merged buffers and meshes go.
  engine.replaceScene(engine::loadSceneFile(kSource / "tests/fixtures/render/test_scene.json"));
  engine.find("Ground")->setActive(false);
  frame();
  const engine::RenderMemory after = renderer->memory();
  EXPECT_LT(after.staticBuffers, m.staticBuffers);
  EXPECT_EQ(after.customMeshes, 1);
}

// A program is kept as the driver's binary and comes back from its file in a later run; a file
// that is broken, or another program's, is compiled again and rewritten.
TEST_F(WindowTest, ProgramsComeBackFromTheirFilesAndABadFileIsCompiledAgain) {
  const fs::path folder = kShots / (wantEs() ? "programs_es" : "programs");
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;
  // Builds the program of `s` and checks that it is that one: it has `uniform`.
  auto build = [&](engine::ProgramCache& cache, const engine::ShaderSource& s,
                   const char* uniform) {
    const unsigned p = cache.program(s.vertex, s.fragment, error);
    ASSERT_NE(p, 0u) << s.name << ": " << error;
    EXPECT_GE(glGetUniformLocation(p, uniform), 0) << s.name;
    glDeleteProgram(p);
  };
  auto files = [&] {
    std::set<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path());
    return out;
  };
  {
    engine::ProgramCache first(folder);
    build(first, engine::kUiShader, "uProjection");
    if (first.counts().written == 0) GTEST_SKIP() << "this driver hands out no program binaries";
    EXPECT_EQ(first.counts().compiled, 1);
  }
  const fs::path ui = *files().begin();
  EXPECT_EQ(fs::status(ui).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write)
      << "the player's alone, like the rest of the data folder";
  fs::path shadow;
  {
    engine::ProgramCache second(folder);
    build(second, engine::kUiShader, "uProjection");
    build(second, engine::kShadowShader, "uViewProjection");
    EXPECT_EQ(second.counts().loaded, 1) << "the UI program, from its file";
    EXPECT_EQ(second.counts().compiled, 1) << "the shadow program, new";
    ASSERT_EQ(files().size(), 2u);
    for (const fs::path& f : files())
      if (f != ui) shadow = f;
  }
  const auto size = fs::file_size(ui);
  const struct {
    const char* what;
    std::function<void()> spoil;
  } bad[] = {
      {"cut short", [&] { fs::resize_file(ui, size / 2); }},
      {"another program's",
       [&] { fs::copy_file(shadow, ui, fs::copy_options::overwrite_existing); }},
      {"the binary garbled",
       [&] {
         std::fstream f(ui, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(std::streamoff(size - 64));
         f.write(std::string(32, '\x5a').data(), 32);
       }},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    b.spoil();
    engine::ProgramCache again(folder);
    build(again, engine::kUiShader, "uProjection");
    EXPECT_EQ(again.counts().loaded, 0);
    EXPECT_EQ(again.counts().compiled, 1);
    EXPECT_EQ(again.counts().written, 1);
    engine::ProgramCache after(folder);
    build(after, engine::kUiShader, "uProjection");
    EXPECT_EQ(after.counts().loaded, 1) << "the file was written anew";
  }
  EXPECT_TRUE(glErrors().empty());

  // No folder: compiled every time, nothing written. A folder that cannot be written to:
  // compiled, and said once.
  engine::ProgramCache none;
  build(none, engine::kUiShader, "uProjection");
  EXPECT_EQ(none.counts().compiled, 1);
  std::vector<std::string> lines;
  engine::ProgramCache blocked(folder / "not-there",
                               [&](const std::string& l) { lines.push_back(l); });
  build(blocked, engine::kUiShader, "uProjection");
  build(blocked, engine::kShadowShader, "uViewProjection");
  EXPECT_EQ(blocked.counts().compiled, 2);
  EXPECT_EQ(blocked.counts().written, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[render]", 0), 0u) << lines[0];
}

// Whatever is found in the program folder ends in compiling from the sources and going on, with
// one line: something that is not a file (a folder, a FIFO, a link to a device), a file too large
// to be a program, a binary of another program under the program's own key. What can be replaced
// is rewritten in place; nothing is ever written through a link.
TEST_F(WindowTest, AnyFaultInTheProgramFolderEndsInCompilingAndGoingOn) {
  // A FIFO would hold the read for ever: a hang ends the test run instead of blocking it.
  alarm(300);
  const fs::path folder = kShots / (wantEs() ? "programs_faults_es" : "programs_faults");
  std::string error;
  std::vector<std::string> lines;
  auto say = [&](const std::string& l) { lines.push_back(l); };
  auto build = [&](engine::ProgramCache& cache, const engine::ShaderSource& s) {
    const unsigned p = cache.program(s.vertex, s.fragment, error);
    EXPECT_NE(p, 0u) << s.name << ": " << error;
    if (p) {
      EXPECT_EQ(engine::activeInterface(p).describe(),
                engine::declaredInterface(s.vertex, s.fragment).describe())
          << s.name << ": the program is that of its sources";
    }
    glDeleteProgram(p);
  };
  // What the check holds a loaded binary against: every shader's compiled program has just the
  // inputs and uniforms its sources declare.
  for (const engine::ShaderSource& s : engine::allShaders()) {
    const unsigned p = engine::compileProgram(s.vertex, s.fragment, error);
    ASSERT_NE(p, 0u) << s.name << ": " << error;
    EXPECT_EQ(engine::activeInterface(p).describe(),
              engine::declaredInterface(s.vertex, s.fragment).describe())
        << s.name;
    glDeleteProgram(p);
  }
  // The folder holding the UI's and the shadow's files, as a first run leaves it.
  auto fill = [&]() -> std::pair<fs::path, fs::path> {
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine::ProgramCache first(folder);
    build(first, engine::kUiShader);
    const fs::path ui = fs::directory_iterator(folder)->path();
    build(first, engine::kShadowShader);
    fs::path shadow;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path() != ui) shadow = e.path();
    return {ui, shadow};
  };
  const auto [firstUi, firstShadow] = fill();
  if (firstShadow.empty()) GTEST_SKIP() << "this driver hands out no program binaries";

  // "tag, key, format, binary" (ProgramCache.cpp): the UI's key with the shadow's binary.
  auto anotherProgramsBinary = [](const fs::path& own, const fs::path& other) {
    const std::string tag = "taxi GL program 1\n";
    auto keyLength = [&](const std::string& file) {
      std::uint32_t n = 0;
      std::memcpy(&n, file.data() + tag.size(), 4);
      return tag.size() + 4 + n;
    };
    std::string mine, theirs;
    {
      std::ifstream a(own, std::ios::binary), b(other, std::ios::binary);
      mine.assign(std::istreambuf_iterator<char>(a), {});
      theirs.assign(std::istreambuf_iterator<char>(b), {});
    }
    const std::string forged = mine.substr(0, keyLength(mine)) + theirs.substr(keyLength(theirs));
    std::ofstream(own, std::ios::binary | std::ios::trunc) << forged;
  };
  const struct {
    const char* what;
    const char* said;  // in the one line
    bool replaced;     // rewritten with the program compiled afresh
    std::function<void(const fs::path& ui, const fs::path& shadow)> spoil;
  } faults[] = {
      {"a folder", "it is a folder", false,
       [](const fs::path& ui, const fs::path&) {
         fs::remove(ui);
         fs::create_directories(ui / "inside");
       }},
      {"a link to /dev/zero", "symbolic link", true,
       [](const fs::path& ui, const fs::path&) {
         fs::remove(ui);
         fs::create_symlink("/dev/zero", ui);
       }},
      {"a FIFO", "it is a FIFO", true,
       [](const fs::path& ui, const fs::path&) {
         fs::remove(ui);
         ASSERT_EQ(mkfifo(ui.c_str(), 0600), 0);
       }},
      {"too large", "bytes, more than any program", true,
       [](const fs::path& ui, const fs::path&) {
         fs::resize_file(ui, engine::ProgramCache::kLargestFile + 1);
       }},
      {"another program's binary under its key", "another program's", true, anotherProgramsBinary},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    const auto [ui, shadow] = fill();
    f.spoil(ui, shadow);
    lines.clear();
    {
      engine::ProgramCache again(folder, say);
      build(again, engine::kUiShader);
      build(again, engine::kShadowShader);
      EXPECT_EQ(again.counts().loaded, 1) << "the shadow's file serves on";
      EXPECT_EQ(again.counts().compiled, 1);
      EXPECT_EQ(again.counts().written, f.replaced ? 1 : 0);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[render] " + ui.string() + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(f.said), std::string::npos) << lines[0];
    if (f.replaced) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(ui)));
      lines.clear();
      engine::ProgramCache after(folder, say);
      build(after, engine::kUiShader);
      EXPECT_EQ(after.counts().loaded, 1) << "the file was written anew";
      EXPECT_TRUE(lines.empty()) << lines[0];
    }
  }

  // The folder itself a link to another one: nothing is read or written there, one line.
  const fs::path other = folder.string() + "-elsewhere", link = folder.string() + "-link";
  fs::remove_all(other);
  fs::remove(link);
  fs::create_directories(other);
  fs::create_symlink(other, link);
  lines.clear();
  {
    engine::ProgramCache through(link, say);
    build(through, engine::kUiShader);
    build(through, engine::kShadowShader);
    EXPECT_EQ(through.counts().compiled, 2);
    EXPECT_EQ(through.counts().written, 0);
  }
  EXPECT_TRUE(fs::is_empty(other)) << "written through the link";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("symbolic link"), std::string::npos) << lines[0];
  EXPECT_TRUE(glErrors().empty());
  alarm(0);
}

// The renderer's programs, compiled or from their files, draw the very same frame.
TEST_F(WindowTest, ProgramsFromTheirFilesDrawTheSameFrame) {
  const fs::path folder = kShots / (wantEs() ? "renderer_programs_es" : "renderer_programs");
  fs::remove_all(folder);
  fs::create_directories(folder);
  loadTestScene();
  frame();
  const std::vector<uint8_t> compiled = window->readPixels();
  for (const char* run : {"compiled and kept", "from the files"}) {
    SCOPED_TRACE(run);
    engine.removeModule(renderer.get());
    renderer.reset();
    engine::RendererOptions options{kShots / "assets", kSource / "assets/fonts/DejaVuSans.ttf"};
    options.programCache = folder;
    renderer = std::make_unique<engine::Renderer>(engine, *window, options);
    engine.addModule(renderer.get());
    frame();
    EXPECT_FALSE(fs::is_empty(folder));
    EXPECT_TRUE(window->readPixels() == compiled);
  }
  EXPECT_TRUE(glErrors().empty());
}

}  // namespace

namespace {

// An ES back buffer that encodes to sRGB, which the desktop never does unasked: the window turns
// the encoding off, so a colour written is the colour read.
TEST(EsBackBuffer, WritesColoursAsGiven) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
  SDL_Window* w = SDL_CreateWindow("srgb", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
  if (!c) {
    if (w) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no ES context: " << SDL_GetError();
  }
  GLint encoding = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  if (encoding == GL_SRGB) {
    EXPECT_TRUE(engine::writeColoursAsGiven());
    glClearColor(0.5f, 0.25f, 0.75f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t px[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 128, 1);
    EXPECT_NEAR(px[1], 64, 1);
    EXPECT_NEAR(px[2], 191, 1);
  }
  SDL_GL_DeleteContext(c);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (encoding != GL_SRGB) GTEST_SKIP() << "this driver gives no sRGB back buffer";
}

}  // namespace
