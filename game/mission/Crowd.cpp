#include "game/mission/Crowd.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/core/Describe.h"
#include "game/mission/CrowdWalker.h"

namespace game {

using engine::guard;

namespace {

// The places of a level's route: the start and every leaf of the stages (points, arrows, hail
// volumes, passengers); a group's own origin says nothing of where the route runs.
void addPlaces(engine::SceneObject& o, std::vector<glm::vec2>& out) {
  if (o.children().empty()) {
    const glm::vec3 p = o.transform().position();
    out.emplace_back(p.x, p.z);
  }
  for (const auto& c : o.children()) addPlaces(*c, out);
}

// How near a walker's loop comes to `p`, and how far along the loop that nearest point is.
std::pair<float, float> distanceToLoop(const CrowdWalker& w, glm::vec2 p) {
  float best = 1e30f, bestAt = 0.f, along = 0.f;
  const int n = w.path.size();
  for (int s = 0; s < n; ++s) {
    const glm::vec2 a = w.path[s], b = w.path[(s + 1) % n], ab = b - a;
    const float length = glm::length(ab);
    const float u =
        length > 0.f ? std::clamp(glm::dot(p - a, ab) / (length * length), 0.f, 1.f) : 0.f;
    const float d = glm::distance(p, a + ab * u);
    if (d < best) {
      best = d;
      bestAt = along + u * length;
    }
    along += length;
  }
  return {best, bestAt};
}

}  // namespace

TAXI_DESCRIBE(Crowd) {
  d.field("pool", &Crowd::pool);
  d.field("count", &Crowd::count);
  d.field("seed", &Crowd::seed);
  d.field("around", &Crowd::around);
  d.field("nearRoute", &Crowd::nearRoute);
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
    std::vector<glm::vec2> places;
    if (nearRoute > 0.f) {
      for (const auto& a : around)
        if (auto* o = a.live()) addPlaces(*o, places);
      // Those whose loop passes near the route first, each part still in its seeded order.
      std::stable_partition(walkers.begin(), walkers.end(), [&](CrowdWalker* w) {
        for (const glm::vec2& p : places)
          if (distanceToLoop(*w, p).first <= nearRoute) return true;
        return false;
      });
    }
    const std::size_t on = static_cast<std::size_t>(std::clamp(count, 0, int(walkers.size())));
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      CrowdWalker& w = *walkers[i];
      w.object().setActive(i < on);
      if (i >= on) continue;
      const float loop = w.loopLength();
      float at = loop * static_cast<float>(next() % 10000u) / 10000.f;
      if (!places.empty()) {
        // Near one of the route's places, picked by the seed, give or take a few metres: the
        // pavements the player drives past are the busy ones.
        const glm::vec2 p = places[next() % places.size()];
        const auto [distance, metres] = distanceToLoop(w, p);
        if (distance <= nearRoute) {
          const float spread = static_cast<float>(next() % 3001u) / 100.f - 15.f;
          at = std::fmod(metres + spread + loop, std::max(loop, 1e-3f));
        }
      }
      w.placeAt(at);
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
