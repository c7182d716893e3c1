// Drawing a city: what one frame of a 2,000-object city with 300 moving objects costs the Renderer
// (static batching, culling, shadows, UI pass) against the floor, one draw call of the same
// triangles from one merged buffer with an equivalent shader and the same kind of texture. Both
// wait for the frame to finish (glFinish), so the times include the GPU's work; under a virtual
// display that GPU is Mesa's software rasteriser, which runs on the CPU: "CPU" below counts all of
// the process's threads, and how a frame's time splits between submitting and finishing says little
// there.
//
// Needs a window: bench/render_bench.sh runs it under xvfb-run. Without one it says so and exits 0.
// --gles draws on an OpenGL ES 3.0 context (the phones' API) instead of the desktop's 3.3 core.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <memory>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Type.h"
#include "engine/input/Input.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/SceneTypes.h"
#include "engine/scene/StaticBatch.h"
#include "engine/ui/UiTypes.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 2000;
// Moving renderers in the street in view, moved every frame: a crowd's limbs and the traffic.
constexpr int kMovers = 300;

struct World {
  engine::Input input;
  engine::Engine engine{engine::EngineServices{nullptr, nullptr, nullptr, &input}};
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Renderer> renderer;
  std::vector<const engine::MeshRenderer*> statics;
  engine::MeshRenderer* lastBlock = nullptr;
  std::vector<engine::SceneObject*> movers;
  std::vector<const engine::MeshRenderer*> moverRenderers;
  int step = 0;
  // Every mover a little along its street, as a walker's limbs or a car move in a frame.
  void move() {
    ++step;
    for (std::size_t i = 0; i < movers.size(); ++i) {
      glm::vec3 p = movers[i]->transform().localPosition();
      p.x = float(i % 30) * 1.5f - 15.f + 0.02f * float((step + int(i)) % 50);
      movers[i]->transform().setLocalPosition(p);
    }
  }
};
World* world = nullptr;

// Per-frame figures the summary compares, measured over the timed loops.
struct Figures {
  double wallMs = 0, submitMs = 0;
  int drawCalls = 0;
  long long triangles = 0;
};
Figures city, oneDraw;

void writeTexture(const fs::path& file, uint8_t r, uint8_t g, uint8_t b) {
  engine::Pixels p;
  p.width = p.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool line = (x % 16 < 2) || (y % 16 < 2);
      for (uint8_t c : {line ? uint8_t(r / 2) : r, line ? uint8_t(g / 2) : g,
                        line ? uint8_t(b / 2) : b, uint8_t(255)})
        p.rgba.push_back(c);
    }
  engine::writePng(file, p);
}

// A grid of blocks: buildings of four facade textures and many heights, kerbs and lamp posts in
// plain colours, on one ground plane, seen from a street corner as a player would.
void buildCity(World& w, const fs::path& assets) {
  fs::create_directories(assets / "textures");
  const char* facades[] = {"textures/brick.png", "textures/glass.png", "textures/stone.png",
                           "textures/plaster.png"};
  writeTexture(assets / facades[0], 170, 80, 60);
  writeTexture(assets / facades[1], 90, 140, 190);
  writeTexture(assets / facades[2], 150, 150, 140);
  writeTexture(assets / facades[3], 220, 210, 180);

  auto& e = w.engine;
  e.openScene("City");
  auto& cam = e.createObject("Camera");
  cam.transform().setLocalPosition({-10, 12, -20});
  cam.transform().setLocalRotation(engine::Transform::fromEuler({18, 35, 0}));
  cam.addComponent<engine::Camera>().farClip = 600.f;
  auto& sun = e.createObject("Sun");
  sun.addComponent<engine::DirectionalLight>();
  auto& env = sun.addComponent<engine::SceneLighting>();
  env.fog = true;
  env.fogStart = 120.f;
  env.fogEnd = 450.f;
  auto& ground = e.createObject("Ground");
  ground.transform().setLocalScale({60, 1, 60});
  auto& g = ground.addComponent<engine::MeshRenderer>();
  g.mesh = engine::MeshKind::plane;
  g.isStatic = true;
  g.color = {0.35f, 0.37f, 0.36f, 1.f};

  auto& root = e.createObject("Blocks");
  for (int i = 0; i < kObjects - 1; ++i) {
    auto& o = e.createObject("Block" + std::to_string(i), &root);
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.isStatic = true;
    const int col = i % 45, row = i / 45;
    const glm::vec3 plot(float(col) * 12.f - 250.f, 0.f, float(row) * 12.f - 250.f);
    if (i % 5 == 4) {  // a lamp post
      r.mesh = engine::MeshKind::cylinder;
      r.color = {0.2f, 0.2f, 0.22f, 1.f};
      o.transform().setLocalPosition(plot + glm::vec3(5, 2, 5));
      o.transform().setLocalScale({0.3f, 2.f, 0.3f});
    } else if (i % 5 == 3) {  // a kerb
      r.color = {0.6f, 0.6f, 0.58f, 1.f};
      o.transform().setLocalPosition(plot + glm::vec3(0, 0.1f, 5.5f));
      o.transform().setLocalScale({10.f, 0.2f, 0.6f});
    } else {
      const float h = 4.f + float((i * 7919) % 23);
      r.texture = facades[i % 4];
      r.textureScale = {2.f, h / 4.f};
      o.transform().setLocalPosition(plot + glm::vec3(0, h / 2, 0));
      o.transform().setLocalScale({8.f, h, 8.f});
    }
    w.statics.push_back(&r);
    w.lastBlock = &r;
  }
  w.statics.push_back(&g);

  // The crowd and the traffic of a street in view: boxes and capsules in plain colours, boxes
  // with a facade picture.
  auto& crowd = e.createObject("Crowd");
  for (int i = 0; i < kMovers; ++i) {
    auto& o = e.createObject("Mover" + std::to_string(i), &crowd);
    o.transform().setLocalPosition(
        {float(i % 30) * 1.5f - 15.f + 7.f, 0.5f, float(i / 30) * 2.f - 5.f});
    o.transform().setLocalScale({0.3f, 0.5f, 0.3f});
    auto& r = o.addComponent<engine::MeshRenderer>();
    if (i % 3 == 0) {
      r.color = {0.2f + 0.1f * float(i % 7), 0.3f, 0.5f, 1.f};
    } else if (i % 3 == 1) {
      r.mesh = engine::MeshKind::capsule;
      r.color = {0.8f, 0.6f, 0.5f, 1.f};
    } else {
      r.texture = facades[1];
    }
    w.movers.push_back(&o);
    w.moverRenderers.push_back(&r);
  }
  e.playScene();
}

void BM_CityFrame(benchmark::State& state) {
  World& w = *world;
  w.renderer->render();  // the merge happens once, before the timing
  glFinish();
  double wall = 0, submit = 0;
  for (auto _ : state) {
    w.move();
    const auto t = Clock::now();
    w.renderer->render();
    glFinish();
    wall += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    submit += w.renderer->stats().cpuMs;
  }
  const auto& s = w.renderer->stats();
  const double n = double(state.iterations());
  city = {wall / n, submit / n, s.drawCalls, s.triangles};
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["scene_draws"] = s.sceneDrawCalls;
  state.counters["moving_draws"] = s.dynamicDraws;
  state.counters["triangles"] = double(s.triangles);
  state.counters["submit_ms"] = submit / n;
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The floor: the very triangles the city frame draws, from one buffer, in one draw call.
void BM_OneDrawOfTheSameTriangles(benchmark::State& state) {
  World& w = *world;
  std::vector<engine::BatchVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<const engine::MeshRenderer*> all = w.statics;
  all.insert(all.end(), w.moverRenderers.begin(), w.moverRenderers.end());
  for (auto& b : engine::buildStaticBatches(all)) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint32_t i : b.indices) indices.push_back(base + i);
  }
  const char* vs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal; out vec2 vUv; out vec4 vColor; out vec3 vWorld;
void main() {
  vNormal = aNormal; vUv = aUv; vColor = aColor; vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
})";
  const char* fs = R"(
in vec3 vNormal; in vec2 vUv; in vec4 vColor; in vec3 vWorld;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uTexture, vUv) * vColor;
  float d = max(dot(normalize(vNormal), vec3(-0.3, 0.85, -0.4)), 0.0);
  float fog = clamp((length(vWorld) - 120.0) / 330.0, 0.0, 1.0);
  fragColor = vec4(mix(albedo.rgb * (0.45 + d), vec3(0.7, 0.78, 0.85), fog), albedo.a);
})";
  std::string error;
  const GLuint program = engine::compileProgram(vs, fs, error);
  if (!program) {
    state.SkipWithError(error.c_str());
    return;
  }
  GLuint vao, vbo, ebo, tex;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ebo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(engine::BatchVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(),
               GL_STATIC_DRAW);
  const auto stride = GLsizei(sizeof(engine::BatchVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(engine::BatchVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(engine::BatchVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(engine::BatchVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(engine::BatchVertex, color)));
  // One facade picture for everything, sampled as the city samples its four.
  std::vector<uint8_t> facade;
  for (int i = 0; i < 64 * 64; ++i)
    for (uint8_t c : {uint8_t(170), uint8_t(80 + (i % 16) * 4), uint8_t(60), uint8_t(255)})
      facade.push_back(c);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, facade.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glGenerateMipmap(GL_TEXTURE_2D);

  auto* cam = w.engine.find("Camera")->getComponent<engine::Camera>();
  const glm::ivec2 fb = w.window->drawableSize();
  const glm::mat4 vp = cam->projectionMatrix(float(fb.x) / float(fb.y)) * cam->viewMatrix();
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(vp));
  glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  double wall = 0, submit = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    glViewport(0, 0, fb.x, fb.y);
    glClearColor(0.55f, 0.72f, 0.9f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    submit += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    glFinish();
    wall += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  }
  const double n = double(state.iterations());
  oneDraw = {wall / n, submit / n, 1, static_cast<long long>(indices.size() / 3)};
  state.counters["draw_calls"] = 1;
  state.counters["triangles"] = double(indices.size() / 3);
  state.counters["submit_ms"] = submit / n;
  glBindVertexArray(0);
  glDeleteTextures(1, &tex);
  glDeleteBuffers(1, &ebo);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
}
BENCHMARK(BM_OneDrawOfTheSameTriangles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Redoing the merge after one static block changed (a scene switching a building on or off):
// the whole city is merged and uploaded again.
void BM_RemergeTheCity(benchmark::State& state) {
  World& w = *world;
  for (auto _ : state) {
    w.lastBlock->color.g = w.lastBlock->color.g > 0.5f ? 0.4f : 0.6f;
    w.renderer->render();
    glFinish();
  }
}
BENCHMARK(BM_RemergeTheCity)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Takes our own --gles out of the arguments before the benchmark library sees them.
bool takeGlesFlag(int& argc, char** argv) {
  bool gles = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gles") == 0)
      gles = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[kept] = nullptr;
  return gles;
}

int main(int argc, char** argv) {
  engine::WindowOptions options{"render bench", 1280, 720, false, false};
  options.gles = takeGlesFlag(argc, argv);
  benchmark::Initialize(&argc, argv);
  World w;
  engine::registerCoreTypes();
  engine::registerUiTypes();
  engine::registerAudioTypes();
  engine::registerAnimTypes();
  engine::registerSceneTypes();
  try {
    w.window = std::make_unique<engine::Window>(w.input, options);
  } catch (const engine::WindowError& e) {
    std::printf("render_bench: skipped, no window here (%s)\n", e.what());
    return 0;
  }
  const testsupport::TempFolder assets("taxi-render-bench");
  buildCity(w, assets.path());
  w.renderer = std::make_unique<engine::Renderer>(
      w.engine, *w.window, engine::RendererOptions{assets.path(), {}, false});
  world = &w;
  std::printf("render_bench: %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (city.wallMs > 0 && oneDraw.wallMs > 0)
    std::printf(
        "\ncity of %d objects and %d moving: %d draw calls (%lld triangles), %.2f ms a frame (%.3f "
        "ms to "
        "submit)\n"
        "one draw of the same triangles: 1 draw call (%lld triangles), %.2f ms a frame (%.3f ms to "
        "submit)\n"
        "ratio, city frame / one draw: %.2f (submit only: %.2f)\n",
        kObjects, kMovers, city.drawCalls, city.triangles, city.wallMs, city.submitMs,
        oneDraw.triangles, oneDraw.wallMs, oneDraw.submitMs, city.wallMs / oneDraw.wallMs,
        city.submitMs / oneDraw.submitMs);
  world = nullptr;
  w.renderer.reset();
  w.window.reset();
  return 0;
}
