// The cost of physics in one engine frame: a car driving round among 500 static boxes.
//
// EngineFrame runs the whole frame (Engine::runFrame(1/60): the physics step with its scene
// syncing, the car's controls, trigger and contact collection, the scripts' frame). BulletAlone
// steps the very same Bullet world (same bodies, same car) with nothing of ours around it. The
// ratio of the two is what our layer costs on top of Bullet; it is printed at the end, for the
// world stepped once per frame (as Bullet alone with stepSimulation(1/60, 0)) and for the game's
// default of two sub-steps (against Bullet stepped twice by 1/120). EngineFrameWithoutPhysics
// is the same scene with no physics module, so the physics share of the frame can be told apart
// from the core's own walk over the scene.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"

namespace {

constexpr int kBoxes = 500;
constexpr double kFrame = 1.0 / 60.0;

struct World {
  explicit World(int substeps, bool withPhysics = true) {
    physics.setSubsteps(substeps);
    if (withPhysics) engine.addModule(&physics);
    engine.openScene("Bench");
    auto& ground = engine.createObject("Ground");
    ground.transform().setLocalPosition({0.f, -0.5f, 0.f});
    ground.addComponent<engine::Collider>().size = {1000.f, 1.f, 1000.f};
    // A block of houses: 25 x 20 boxes on an 8 m grid, with a clearing in the middle for the car.
    int placed = 0;
    for (int i = 0; placed < kBoxes; ++i) {
      const int gx = i % 30 - 15, gz = i / 30 - 15;
      if (std::abs(gx) < 4 && std::abs(gz) < 4) continue;
      auto& box = engine.createObject("Box" + std::to_string(placed++));
      box.transform().setLocalPosition({gx * 8.f, 1.5f, gz * 8.f});
      box.addComponent<engine::Collider>().size = {4.f, 3.f, 4.f};
    }
    auto& car = engine.createObject("Car");
    car.transform().setLocalPosition({-14.f, 0.3f, 0.f});
    auto& body = car.addComponent<engine::RigidBody>();
    body.mass = 1200.f;
    body.centerOfMass = {0.f, 0.3f, 0.f};
    auto& shell = car.addComponent<engine::Collider>();
    shell.size = {1.8f, 0.8f, 4.2f};
    shell.center = {0.f, 0.9f, 0.f};
    controller = &car.addComponent<engine::CarController>();
    engine.playScene();
    for (int i = 0; i < 240; ++i) frame();
  }
  // Round and round the clearing at about 30 km/h.
  void frame() {
    controller->setDriverInput(controller->speedKmh() < 30.f ? 0.6f : 0.f, 0.35f, 0.f);
    engine.runFrame(kFrame);
  }
  ~World() { engine.removeModule(&physics); }

  engine::Input input;
  engine::Engine engine{engine::EngineServices{nullptr, nullptr, nullptr, &input}};
  engine::PhysicsWorld physics{engine};
  engine::CarController* controller = nullptr;
};

void EngineFrame(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)));
  for (auto _ : state) w.frame();
  state.counters["speed_kmh"] = w.controller->speedKmh();
  state.counters["bodies"] = w.physics.stats().bodies;
  state.counters["statics"] = w.physics.stats().statics;
}
BENCHMARK(EngineFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same objects with no physics module: what the frame costs the engine core by itself
// (walking the scene for scripts), to tell it apart from what physics adds.
void EngineFrameWithoutPhysics(benchmark::State& state) {
  World w(1, false);
  for (auto _ : state) w.engine.runFrame(kFrame);
}
BENCHMARK(EngineFrameWithoutPhysics)->Unit(benchmark::kMicrosecond);

void BulletAlone(benchmark::State& state) {
  const int substeps = static_cast<int>(state.range(0));
  World w(substeps);
  btDiscreteDynamicsWorld* bullet = w.physics.bulletWorld();
  const btScalar step = static_cast<btScalar>(kFrame / substeps);
  for (auto _ : state)
    for (int i = 0; i < substeps; ++i) bullet->stepSimulation(step, 0);
  state.counters["objects"] = bullet->getNumCollisionObjects();
}
BENCHMARK(BulletAlone)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then engine frame / Bullet alone for each sub-step count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* arg : {"1", "2"}) {
      auto e = times_.find(std::string("EngineFrame/") + arg);
      auto b = times_.find(std::string("BulletAlone/") + arg);
      if (e == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("substeps %s: engine frame %.1f us, Bullet alone %.1f us, ratio %.2f\n", arg,
                  e->second, b->second, e->second / b->second);
      if (auto n = times_.find("EngineFrameWithoutPhysics"); n != times_.end())
        std::printf(
            "  of which the core's frame without physics %.1f us; physics with our layer "
            "%.1f us, %.2f times Bullet alone\n",
            n->second, e->second - n->second, (e->second - n->second) / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
