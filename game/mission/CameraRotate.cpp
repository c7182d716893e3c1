#include "game/mission/CameraRotate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "game/ads/Ads_Manager.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(CameraRotate) {
  d.field("reflectionObject", &CameraRotate::reflectionObject);
  d.field("target", &CameraRotate::target);
  d.field("speedMod", &CameraRotate::speedMod);
}

namespace {
constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
}

void CameraRotate::onSceneStart() {
  // Its own guard: a scene without a reflection object still gets its circle on a low-end device.
  guard([&] {
    if (Ads_Manager::isLowEndDevice) reflectionObject->setActive(false);
  });
  // Without a target the centre stays at the world origin.
  guard([&] {
    point = target->transform().position();
    engine::Transform& t = transform();
    const glm::vec3 look = point - t.position();
    const float len = glm::length(look);
    if (len < 1e-6f) return;  // standing on the centre: no direction to look in
    const glm::vec3 dir = look / len;
    // Straight above or below the centre, "up" gives no sideways axis: take forward instead.
    const glm::vec3 up = std::abs(glm::dot(dir, kUp)) > 0.9999f ? glm::vec3(0.f, 0.f, 1.f) : kUp;
    t.setRotation(glm::quatLookAtLH(dir, up));
  });
}

// Rotating the camera's place and its heading together keeps it looking at the centre, at the
// same distance and height.
void CameraRotate::onFrame() {
  guard([&] {
    const double degrees = object().engine().time().deltaTime * kDegreesPerSecond * speedMod;
    const glm::quat turn = glm::angleAxis(static_cast<float>(glm::radians(degrees)), kUp);
    engine::Transform& t = transform();
    t.setPosition(point + turn * (t.position() - point));
    t.setRotation(glm::normalize(turn * t.rotation()));
  });
}

}  // namespace game
