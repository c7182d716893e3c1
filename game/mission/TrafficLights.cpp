/*
 * Works out every light from one clock instead of storing phases: state() adds a crossing's offset
 * to the clock and finds where in the cycle that falls. onEnable() restarts the clock, draws the
 * offsets and finds the lamps the first time. After that each frame moves the clock on, and
 * showLamps() asks state() and switches the lamp parts to match. Callers of state() and the lamps
 * therefore agree as long as the clock changes only together with a showLamps() call.
 */
#include "game/mission/TrafficLights.h"

#include <cmath>
#include <random>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/vehicle/RoadNetwork.h"

namespace game {

TAXI_DESCRIBE(TrafficLights) {
  d.field("roads", &TrafficLights::roads);
  d.field("greenSeconds", &TrafficLights::greenSeconds);
  d.field("amberSeconds", &TrafficLights::amberSeconds);
  d.field("allRedSeconds", &TrafficLights::allRedSeconds);
  d.field("seed", &TrafficLights::seed);
  d.field("lampReach", &TrafficLights::lampReach);
}

namespace {

// Matches names that begin with the word (rfind at position 0) and goes on below a match too, so a
// child of a lamp named the same way counts as another lamp.
void collectLamps(engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
  for (const auto& c : o.children()) {
    if (c->name.rfind("TrafficLight", 0) == 0) out.push_back(c.get());
    collectLamps(*c, out);
  }
}

engine::Ref<engine::SceneObject> part(engine::SceneObject& lamp, const char* name) {
  auto* p = lamp.child(name);
  return p ? engine::Ref<engine::SceneObject>(p->shared_from_this())
           : engine::Ref<engine::SceneObject>();
}

}  // namespace

engine::RoadNetwork* TrafficLights::network() { return roads.live(); }

void TrafficLights::onEnable() {
  clock_ = 0.;
  const auto* roads = network();
  const int n = roads ? roads->crossingCount() : 0;
  std::mt19937 rnd(static_cast<std::uint32_t>(seed));
  offsets_.assign(static_cast<std::size_t>(n), 0.f);
  // One generator serves the crossings in index order, so the same seed and network give the same
  // offsets. With the default 25 s cycle, a draw of 250 gives 6.25 s.
  for (auto& o : offsets_) o = static_cast<float>(rnd() % 1000u) / 1000.f * cycleSeconds();
  // bindLamps() appends to lamps_, so a second run would enter each lamp twice.
  if (!bound_) bindLamps();
  showLamps();
}

void TrafficLights::setClock(double seconds) {
  clock_ = seconds;
  showLamps();
}

float TrafficLights::offsetOf(int crossing) const {
  return crossing >= 0 && crossing < static_cast<int>(offsets_.size())
             ? offsets_[static_cast<std::size_t>(crossing)]
             : 0.f;
}

LightState TrafficLights::state(int crossing, int group) const {
  if (group < 0) return LightState::green;  // an arm without lights
  const double half = greenSeconds + amberSeconds + allRedSeconds;
  const double cycle = 2. * half;
  double t = clock_ + offsetOf(crossing);
  // floor also brings a negative clock into the cycle: -5 of 25 becomes 20.
  t -= std::floor(t / cycle) * cycle;  // asked for every car and lamp each frame: no fmod
  // Group 0's half of the cycle comes first, then group 1's.
  const int running = t < half ? 0 : 1;
  if (running != group) return LightState::red;
  // Example with the defaults (half 12.5): clock 40 and offset 6.25 give t = 21.25, so group 1
  // runs, 8.75 s in and still green, while group 0 is red.
  const double in = t - running * half;
  if (in < greenSeconds) return LightState::green;
  if (in < greenSeconds + amberSeconds) return LightState::amber;
  return LightState::red;
}

void TrafficLights::onFrame() {
  clock_ += object().engine().time().deltaTime;
  showLamps();
}

void TrafficLights::bindLamps() {
  bound_ = true;
  auto* roads = network();
  auto* scenery = roads ? roads->object().parent() : nullptr;
  if (!roads || !scenery) return;
  std::vector<engine::SceneObject*> found;
  collectLamps(*scenery, found);
  for (auto* lamp : found) {
    const glm::vec3 at = lamp->transform().position();
    int best = -1;
    // Starting at lampReach rules out farther crossings. The distance is flat, so a lamp's height
    // does not count.
    float bestDistance = lampReach;
    for (int c = 0; c < roads->crossingCount(); ++c) {
      const glm::vec3 d = at - roads->crossingCentres[c];
      const float distance = std::hypot(d.x, d.z);
      if (distance <= bestDistance) best = c, bestDistance = distance;
    }
    if (best < 0) continue;
    const glm::vec3 f = lamp->transform().forward();
    // The arm its face points along: 0 north (+Z), 1 east (+X), 2 south, 3 west.
    const int arm = std::abs(f.z) >= std::abs(f.x) ? (f.z >= 0 ? 0 : 2) : (f.x >= 0 ? 1 : 3);
    // A lamp without a lit arm stays unbound and keeps the look it has in the scene.
    const int group = roads->hasArm(best, arm) ? roads->lightGroup(best, arm) : -1;
    if (group < 0) continue;
    lamps_.push_back({part(*lamp, "Red"), part(*lamp, "Amber"), part(*lamp, "Green"), best, group});
  }
}

void TrafficLights::showLamps() {
  // The lamps of a crossing's group all show one state: it is worked out once for them all (the
  // lamps are bound crossing by crossing, so a group's lamps mostly come one after another).
  int lastCrossing = -1, lastGroup = -1;
  LightState last = LightState::red;
  for (auto& lamp : lamps_) {
    if (lamp.crossing != lastCrossing || lamp.group != lastGroup) {
      last = state(lamp.crossing, lamp.group);
      lastCrossing = lamp.crossing;
      lastGroup = lamp.group;
    }
    const LightState s = last;
    // `known` makes the first pass set all three parts, even when the state equals the default in
    // `shown`.
    if (lamp.known && lamp.shown == s) continue;
    lamp.known = true;
    lamp.shown = s;
    if (lamp.red) lamp.red->setActive(s == LightState::red);
    if (lamp.amber) lamp.amber->setActive(s == LightState::amber);
    if (lamp.green) lamp.green->setActive(s == LightState::green);
  }
}

}  // namespace game
