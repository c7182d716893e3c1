#include "game/mission/DirectionArrowAnim.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/scene/MeshRenderer.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(DirectionArrowAnim) { d.field("scrollSpeed", &DirectionArrowAnim::scrollSpeed); }

void DirectionArrowAnim::onSceneStart() {
  guard([&] { rend = object().require<engine::MeshRenderer>().ref<engine::MeshRenderer>(); });
}

// By the running game time, not the time shown: an arrow switched on again carries on where the
// clock is. Worked out in double so a long session still scrolls smoothly.
void DirectionArrowAnim::onFrame() {
  guard([&] {
    const double offset = -(object().engine().time().time * scrollSpeed);
    rend->setTextureOffset("_MainTex", {static_cast<float>(offset), 0.f});
  });
}

}  // namespace game
