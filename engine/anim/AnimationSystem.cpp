#include "engine/anim/AnimationSystem.h"

#include <memory>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

namespace {

// Every animated component that has been enabled and not yet swept out, in the order it was
// first enabled, across all engines of the process (tests make several in turn; each module
// advances only its own engine's).
std::vector<Ref<AnimatedComponent>>& listed() {
  static std::vector<Ref<AnimatedComponent>> list;
  return list;
}

}  // namespace

void AnimatedComponent::onEnable() {
  if (listed_) return;
  listed_ = true;
  listed().push_back(std::static_pointer_cast<AnimatedComponent>(shared_from_this()));
}

void AnimationSystem::lateFrame() {
  auto& list = listed();
  // Advancing only moves transforms and colours, never switches anything on, so the list cannot
  // grow underneath this loop; it is swept of the gone and the switched-off afterwards.
  const Time& time = engine_.time();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Locked: a tween's completion runs game code, which must not free the one it belongs to.
    auto c = list[i].lock();
    if (!c || &c->object().engine() != &engine_ || !c->activeAndEnabled()) continue;
    try {
      c->advance(time);
    } catch (const std::exception& e) {
      engine_.logError("[anim] '" + c->object().path() + "': " + e.what());
    }
  }
  std::erase_if(list, [&](const Ref<AnimatedComponent>& l) {
    // The sweep runs no game code: a handle seen unexpired is read through without a lock.
    AnimatedComponent* c = l.raw();
    if (!c) return true;
    if (&c->object().engine() != &engine_) return false;
    if (c->activeAndEnabled()) return false;
    c->listed_ = false;
    return true;
  });
}

}  // namespace engine
