#include "engine/anim/AnimationSystem.h"

#include <memory>
#include <vector>

namespace engine {

namespace {

// Every animated component that has been enabled and not yet swept out, in the order it was
// first enabled, across all engines of the process (tests make several in turn; each module
// advances only its own engine's). Beside each handle, the component itself, for the sweep: it
// runs no game code, so a handle seen unexpired there needs no lock to be read through.
struct Listed {
  std::weak_ptr<AnimatedComponent> handle;
  AnimatedComponent* component;
};

std::vector<Listed>& listed() {
  static std::vector<Listed> list;
  return list;
}

}  // namespace

void AnimatedComponent::onEnable() {
  if (listed_) return;
  listed_ = true;
  listed().push_back({std::static_pointer_cast<AnimatedComponent>(shared_from_this()), this});
}

void AnimationSystem::lateFrame() {
  auto& list = listed();
  // Advancing only moves transforms and colours, never switches anything on, so the list cannot
  // grow underneath this loop; it is swept of the gone and the switched-off afterwards.
  const Time& time = engine_.time();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Locked: a tween's completion runs game code, which must not free the one it belongs to.
    auto c = list[i].handle.lock();
    if (!c || &c->object().engine() != &engine_ || !c->activeAndEnabled()) continue;
    try {
      c->advance(time);
    } catch (const std::exception& e) {
      engine_.logError("[anim] '" + c->object().path() + "': " + e.what());
    }
  }
  std::erase_if(list, [&](const Listed& l) {
    if (l.handle.expired()) return true;
    AnimatedComponent* c = l.component;
    if (&c->object().engine() != &engine_) return false;
    if (c->activeAndEnabled()) return false;
    c->listed_ = false;
    return true;
  });
}

}  // namespace engine
