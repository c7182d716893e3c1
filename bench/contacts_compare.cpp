// Whether our contact handling scales: the scene of physics_compare (500 static boxes, a car going
// round) with 0, 50, 100, 200 and 400 dynamic crates in piles (bench/PhysicsBenchScene.h), each
// crate touching the ground or the crate below and its neighbours, every eighth one and the car
// with a script listening for contacts, as the game's crates and cars have.
//
// A, "engine frame": Engine::runFrame(1/60) at the game's two sub-steps (the step, its syncing,
// contact collection and delivery, the scripts). B, "Bullet alone": a copy of the same world
// stepped twice by 1/120 with stepSimulation, its car driven by the same rule. The piles settle
// and fall asleep during the warm-up, as a level's crates do until the car hits them: Bullet then
// hardly spends anything on them, while their touches stay (a sleeping pile keeps its contact
// points), so what our side spends per crate and per touch shows plainly. The goal: the ratio
// with 400 crates within 10% of the ratio with none.
//
// ./build/bench/contacts_compare [--runs N] [--crates N]
//   --crates N        only that many crates (one comparison, no growth figure)
//   --only a|b        with --crates: no timing, just --frames N (default 2000) frames of one side,
//                     for a profiler (valgrind --tool=callgrind
//                     --toggle-collect='*profiledFrames*')
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/Compare.h"
#include "bench/PhysicsBenchScene.h"

namespace {

// Frames a batch, fewer for the bigger piles so the whole program stays well under a minute.
int callsFor(int crates) { return crates <= 100 ? 1500 : crates <= 200 ? 800 : 500; }

const char* argAfter(int argc, char** argv, const char* flag) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return argv[i + 1];
  return nullptr;
}

double compareAt(int crates, int runs) {
  bench::PhysicsScene a({.substeps = 2, .crates = crates});
  bench::PhysicsScene b({.substeps = 2, .crates = crates});
  const auto c = bench::compare(
      std::to_string(crates) + " crates", [&] { a.frame(); }, [&] { b.bulletFrame(); }, runs,
      callsFor(crates));
  bench::print(c, "engine frame", "Bullet alone");
  std::printf("  %d bodies, awake %d / %d; car at %.1f / %.1f km/h\n", a.physics.stats().bodies,
              a.physics.stats().awake, b.bulletAwake(), a.speedKmh(), b.bulletSpeedKmh());
  return c.ratio().median;
}

// The frames a profiler looks at, out of line so that it can collect just these (the scene's
// warm-up runs in its constructor): --toggle-collect='*profiledFrames*'.
[[gnu::noinline]] void profiledFrames(bench::PhysicsScene& s, bool sideA, int frames) {
  for (int i = 0; i < frames; ++i) sideA ? s.frame() : s.bulletFrame();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv);
  if (const char* n = argAfter(argc, argv, "--crates")) {
    const int crates = std::atoi(n);
    const char* only = argAfter(argc, argv, "--only");
    if (!only) {
      compareAt(crates, runs);
      return 0;
    }
    const char* f = argAfter(argc, argv, "--frames");
    const int frames = f ? std::atoi(f) : 2000;
    bench::PhysicsScene s({.substeps = 2, .crates = crates});
    const bool sideA = std::strcmp(only, "a") == 0;
    profiledFrames(s, sideA, frames);
    std::printf("%s: %d frames with %d crates, awake %d\n", sideA ? "engine frame" : "Bullet alone",
                frames, crates, s.physics.stats().awake);
    return 0;
  }
  std::vector<double> medians;
  for (int crates : {0, 50, 100, 200, 400}) medians.push_back(compareAt(crates, runs));
  const double growth = medians.back() / medians.front();
  std::printf("median ratio with 400 crates over the ratio with none: %.3f   goal <= 1.10: %s\n",
              growth, growth <= 1.10 ? "met" : "NOT met");
  return 0;
}
