#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/Input.h"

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
    if (c->waitingForView_) {
      c->waitingForView_ = false;
      waiting_.push_back(c.get());
    }
  }
  if (!waiting_.empty()) {
    // The camera is where it is drawn from now: nothing moves it between here and the drawing.
    // A component that asked is still there (objects are freed at the end of the frame), but
    // game code run meanwhile (a tween's completion) may have switched it off or destroyed it.
    std::optional<Frustum> view;
    if (const Camera* camera = Camera::drawing(engine_); camera && engine_.hasInput()) {
      const glm::vec2 screen = engine_.input().screenSize;
      view = camera->frustum(screen.x / std::max(screen.y, 1.f));
    }
    for (AnimatedComponent* c : waiting_) {
      if (!c->activeAndEnabled()) continue;
      try {
        c->seen(view ? &*view : nullptr);
      } catch (const std::exception& e) {
        engine_.logError("[anim] '" + c->object().path() + "': " + e.what());
      }
    }
    waiting_.clear();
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
