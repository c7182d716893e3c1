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
// ./build/bench/contacts_compare [--runs N]
#include <cstdio>
#include <vector>

#include "bench/Compare.h"
#include "bench/PhysicsBenchScene.h"

namespace {

// Frames a batch, fewer for the bigger piles so the whole program stays well under a minute.
int callsFor(int crates) { return crates <= 100 ? 1500 : crates <= 200 ? 800 : 500; }

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv);
  std::vector<double> medians;
  for (int crates : {0, 50, 100, 200, 400}) {
    bench::PhysicsScene a({.substeps = 2, .crates = crates});
    bench::PhysicsScene b({.substeps = 2, .crates = crates});
    const auto c = bench::compare(
        std::to_string(crates) + " crates", [&] { a.frame(); }, [&] { b.bulletFrame(); }, runs,
        callsFor(crates));
    bench::print(c, "engine frame", "Bullet alone");
    std::printf("  %d bodies, awake %d / %d; car at %.1f / %.1f km/h\n", a.physics.stats().bodies,
                a.awake(), b.awake(), a.speedKmh(), b.bulletSpeedKmh());
    medians.push_back(c.ratio().median);
  }
  const double growth = medians.back() / medians.front();
  std::printf("median ratio with 400 crates over the ratio with none: %.3f   goal <= 1.10: %s\n",
              growth, growth <= 1.10 ? "met" : "NOT met");
  return 0;
}
