/*
 * Shows a car's state on its lights: the tail parts follow how hard the CarController brakes, the
 * head parts and beams follow how dark the scene is. Both are judged afresh each frame and written
 * straight to the MeshRenderers. The scene's sun and lighting are searched for only when the tree
 * version has changed.
 */
#include "engine/vehicle/CarLights.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/vehicle/CarController.h"

namespace engine {

TAXI_DESCRIBE(CarLights) {
  d.field("tailLights", &CarLights::tailLights);
  d.field("headLights", &CarLights::headLights);
  d.field("beams", &CarLights::beams);
  d.field("tailColor", &CarLights::tailColor);
  d.field("tailEmission", &CarLights::tailEmission);
  d.field("brakeColor", &CarLights::brakeColor);
  d.field("brakeEmission", &CarLights::brakeEmission);
  d.field("headOffColor", &CarLights::headOffColor);
  d.field("headOffEmission", &CarLights::headOffEmission);
  d.field("headOnColor", &CarLights::headOnColor);
  d.field("headOnEmission", &CarLights::headOnEmission);
  d.field("darkBelow", &CarLights::darkBelow);
  d.field("brakingAbove", &CarLights::brakingAbove);
}

void CarLights::onEnable() {
  car_ = object().getComponent<CarController>();
  // Sets the lights at once, so they need not wait for the next frame to match the car.
  onFrame();
}

float CarLights::lightLevel() {
  Engine& e = Engine::current();
  if (treeSeen_ != e.treeVersion()) {
    treeSeen_ = e.treeVersion();
    auto share = [](Component* c) {
      // Weak, so that the car's lights never keep a removed sun or lighting alive.
      return c ? std::weak_ptr<Component>(c->shared_from_this()) : std::weak_ptr<Component>();
    };
    sun_ = share(e.findComponent("DirectionalLight"));
    lighting_ = share(e.findComponent("SceneLighting"));
  }
  // Only a live one lights the scene, as the renderer sees it.
  auto live = [](const std::weak_ptr<Component>& w) -> const Component* {
    auto c = w.lock();
    return c && c->activeAndEnabled() ? c.get() : nullptr;
  };
  return sceneLightLevel(static_cast<const DirectionalLight*>(live(sun_)),
                         static_cast<const SceneLighting*>(live(lighting_)));
}

void CarLights::show(const Ref<SceneObject>& part, const Color& color, float emission) const {
  SceneObject* o = part.live();
  // Each part is optional: an empty or dead reference, or an object without a MeshRenderer, is
  // passed over.
  if (!o) return;
  if (auto* r = o->getComponent<MeshRenderer>()) {
    r->color = color;
    r->emission = emission;
  }
}

void CarLights::onFrame() {
  // Without a CarController the car never counts as braking. The limit itself is not enough: with
  // 0.05, braking of exactly 0.05 stays dim.
  braking_ = car_ && car_->braking() > brakingAbove;
  headlightsOn_ = lightLevel() < darkBelow;
  show(tailLights, braking_ ? brakeColor : tailColor, braking_ ? brakeEmission : tailEmission);
  show(headLights, headlightsOn_ ? headOnColor : headOffColor,
       headlightsOn_ ? headOnEmission : headOffEmission);
  // Touches the beams only when their own switch differs, so setActive is not called every frame.
  if (SceneObject* b = beams.live(); b && b->activeSelf() != headlightsOn_)
    b->setActive(headlightsOn_);
}

}  // namespace engine
