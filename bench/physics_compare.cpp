// What our physics layer costs on top of Bullet: a car driving round a clearing among 500 static
// boxes (bench/PhysicsBenchScene.h), one engine frame against Bullet alone stepping the same world.
//
// A, "engine frame": Engine::runFrame(1/60) with the physics module: the fixed step with its scene
// syncing both ways, the car's controls and wheels, contact collection and delivery, the scripts'
// frame; the driver holds the car at about 30 km/h on full-ish steering lock.
// B, "Bullet alone": a copy of the same world stepped with stepSimulation directly, the car's
// Bullet vehicle given engine force below 30 km/h, so it goes round as A's does.
// Both for one Bullet step a frame and for the game's two sub-steps (the goal: A within 1.2 times
// B). A third line sets the core's frame with no physics module (the same objects) against Bullet
// alone, to tell the core's own walk of the scene apart from what physics adds.
//
// ./build/bench/physics_compare [--runs N]
#include <cstdio>

#include "bench/Compare.h"
#include "bench/PhysicsBenchScene.h"

namespace {

constexpr int kCalls = 1500;  // frames a batch: about 25 s of driving per side and run

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv);
  for (int substeps : {1, 2}) {
    bench::PhysicsScene a({.substeps = substeps});
    bench::PhysicsScene b({.substeps = substeps});
    const auto c = bench::compare(
        "500 boxes, a car going round, " + std::to_string(substeps) + " Bullet step(s) a frame",
        [&] { a.frame(); }, [&] { b.bulletFrame(); }, runs, kCalls);
    bench::print(c, "engine frame", "Bullet alone", 1.2);
    std::printf(
        "  car speed at the end: %.1f km/h (engine), %.1f km/h (Bullet alone); "
        "%d statics, %d bodies\n",
        a.speedKmh(), b.bulletSpeedKmh(), a.physics.stats().statics, a.physics.stats().bodies);
  }
  {
    bench::PhysicsScene a({.substeps = 2, .withPhysics = false});
    bench::PhysicsScene b({.substeps = 2});
    const auto c = bench::compare(
        "the core's frame without physics, against Bullet's 2 steps",
        [&] { a.engine.runFrame(bench::kFrame); }, [&] { b.bulletFrame(); }, runs, kCalls);
    bench::print(c, "frame without physics", "Bullet alone");
  }
  return 0;
}
