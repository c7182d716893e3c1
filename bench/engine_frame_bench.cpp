// The cost of one engine frame for a busy scene: 1,000 objects, each with a small script.
//
// Mover only moves its transform in onFrame, so the figure is the engine's own per-frame work
// (walking the scene, collecting live scripts, dispatching onFrame). Ticker adds what a typical
// gameplay script also does: a delayed call that reschedules itself and a routine per object.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Script.h"
#include "engine/core/Type.h"

namespace {

constexpr int kObjects = 1000;
constexpr double kFrame = 1.0 / 60.0;

class Mover : public engine::Script {
  TAXI_COMPONENT(Mover)

 public:
  float speed = 2.f;

  void onFrame() override {
    const float dt = static_cast<float>(object().engine().time().deltaTime);
    auto& t = transform();
    glm::vec3 p = t.localPosition();
    p.x += speed * dt;
    if (p.x > 10.f) p.x = -10.f;
    t.setLocalPosition(p);
  }
};

TAXI_DESCRIBE(Mover) { d.field("speed", &Mover::speed); }

class Ticker : public engine::Script {
  TAXI_COMPONENT(Ticker)

 public:
  int ticks = 0;
  int bobs = 0;

  void onSceneStart() override {
    // Spread over the frames so that a few calls fall due each frame, as in a real scene.
    schedule(&Ticker::tick, 0.05 + 0.001 * (object().id() % 50));
    startRoutine(bob());
  }
  void onFrame() override {
    auto& t = transform();
    t.setLocalPosition(t.localPosition() + glm::vec3(0.f, 0.f, 0.01f));
  }
  void tick() {
    ++ticks;
    schedule(&Ticker::tick, 0.1);
  }

 private:
  engine::Routine bob() {
    for (;;) {
      co_await engine::nextFrame();
      glm::vec3 p = transform().localPosition();
      p.y = (++bobs % 2) ? 0.1f : 0.f;
      transform().setLocalPosition(p);
      co_await engine::waitSeconds(0.05);
    }
  }
};

TAXI_DESCRIBE(Ticker) {
  d.field("ticks", &Ticker::ticks);
  d.op("tick", &Ticker::tick);
}

template <class S>
void buildScene(engine::Engine& engine) {
  engine.openScene("Bench");
  for (int i = 0; i < kObjects; ++i) {
    auto& o = engine.createObject("object" + std::to_string(i));
    o.transform().setLocalPosition({static_cast<float>(i % 20) - 10.f, 0.f, 0.f});
    o.template addComponent<S>();
  }
  engine.playScene();
  engine.runFrame(kFrame);  // scene starts run here; the measured frames are steady ones
}

template <class S>
void runFrames(benchmark::State& state) {
  engine::Engine engine(engine::EngineServices{});
  buildScene<S>(engine);
  for (auto _ : state) engine.runFrame(kFrame);
  state.SetItemsProcessed(state.iterations() * kObjects);  // objects per second
  state.counters["objects"] = kObjects;
}

void FrameMovers(benchmark::State& state) { runFrames<Mover>(state); }
BENCHMARK(FrameMovers)->Unit(benchmark::kMicrosecond);

void FrameTickers(benchmark::State& state) { runFrames<Ticker>(state); }
BENCHMARK(FrameTickers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
