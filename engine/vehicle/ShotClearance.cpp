#include "engine/vehicle/ShotClearance.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

namespace engine {

TAXI_DESCRIBE(ShotClearance) {
  d.field("target", &ShotClearance::target);
  d.field("pivotHeight", &ShotClearance::pivotHeight);
  d.field("radius", &ShotClearance::radius);
  d.field("easeTime", &ShotClearance::easeTime);
}

void ShotClearance::onEnable() {
  fresh_ = true;
  AnimatedComponent::onEnable();
}

// The animator may come after this in the step; the clearance waits for the end of it, when
// every animated camera stands where its shot put it.
void ShotClearance::advance(const Time& time) {
  dt_ = static_cast<float>(time.deltaTime);
  waitForView();
}

void ShotClearance::seen(const Frustum* /*view*/) {
  const SceneObject* followed = target.live();
  if (!followed) followed = object().parent();
  if (!followed) return;
  Transform& t = transform();
  const glm::vec3 pivot = followed->transform().position() + glm::vec3(0.f, pivotHeight, 0.f);
  // Where the shot wants the camera: where its animator put it this frame, or, once the shot
  // has ended and nothing moves it any more, where it last wanted it, so that the camera still
  // eases back out from a wall it passed.
  const glm::vec3 now = t.position();
  if (fresh_ || glm::distance(now, placed_) > 1e-4f) wanted_ = now;
  placed_ =
      walls_.place(*this, pivot, wanted_, radius, easeTime, dt_, fresh_, glm::vec3(0.f, 1.f, 0.f));
  t.setPosition(placed_);
  fresh_ = false;
}

}  // namespace engine
