#include "game/mission/Crowd.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/core/Describe.h"
#include "game/mission/CrowdWalker.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(Crowd) {
  d.field("pool", &Crowd::pool);
  d.field("count", &Crowd::count);
  d.field("seed", &Crowd::seed);
  d.op("switchOn", &Crowd::switchOn);
  d.op("park", &Crowd::park);
}

// A small generator of our own, so that the crowd is the same on every platform and library.
uint32_t Crowd::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

int Crowd::walking() const {
  int n = 0;
  if (auto* p = pool.raw())
    for (auto& child : p->children())
      if (child->activeSelf() && child->getComponent<CrowdWalker>()) ++n;
  return n;
}

void Crowd::onSceneStart() { switchOn(); }

void Crowd::switchOn() {
  guard([&] {
    if (!pool) return;
    state_ = static_cast<uint32_t>(seed) * 2654435761u + 1u;
    if (state_ == 0) state_ = 1;
    std::vector<CrowdWalker*> walkers;
    for (auto& child : pool->children())
      if (auto* w = child->getComponent<CrowdWalker>()) walkers.push_back(w);
    // A seeded shuffle: which walkers are on does not depend on the pool's order alone.
    for (std::size_t i = walkers.size(); i > 1; --i) std::swap(walkers[i - 1], walkers[next() % i]);
    const std::size_t on = static_cast<std::size_t>(std::clamp(count, 0, int(walkers.size())));
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      CrowdWalker& w = *walkers[i];
      w.object().setActive(i < on);
      if (i < on) w.placeAt(w.loopLength() * static_cast<float>(next() % 10000u) / 10000.f);
    }
  });
}

void Crowd::park() {
  guard([&] {
    if (!pool) return;
    for (auto& child : pool->children())
      if (child->getComponent<CrowdWalker>()) child->setActive(false);
  });
}

}  // namespace game
