#include "engine/scene/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {

// Every live camera of the process, in the order they went live (tests run several engines in
// turn; each asks for its own). An engine torn down with its scene leaves expired handles, which
// the next change sweeps out.
std::vector<Ref<Camera>>& liveCameras() {
  static std::vector<Ref<Camera>> list;
  return list;
}

std::size_t indexIn(const std::vector<std::shared_ptr<SceneObject>>& list, const SceneObject* o) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == o) return i;
  return list.size();
}

// Where an object comes in its engine's depth-first walk: the position of its root among the
// engine's roots, then its position among its parent's children at each level down.
std::vector<std::size_t> sceneOrder(const SceneObject& o) {
  std::vector<std::size_t> at;
  const SceneObject* x = &o;
  for (; x->parent(); x = x->parent()) at.push_back(indexIn(x->parent()->children(), x));
  const auto& roots = o.engine().roots();
  at.push_back(static_cast<std::size_t>(std::find(roots.begin(), roots.end(), x) - roots.begin()));
  std::reverse(at.begin(), at.end());
  return at;
}

// Whether `a` comes before `b` in that walk: an object before the objects below it, and two
// cameras on one object in the order of its components.
bool before(const Camera& a, const Camera& b) {
  if (&a.object() == &b.object()) {
    for (auto& c : a.object().components()) {
      if (c.get() == &a) return true;
      if (c.get() == &b) return false;
    }
    return false;
  }
  return sceneOrder(a.object()) < sceneOrder(b.object());
}

}  // namespace

TAXI_DESCRIBE(Camera) {
  d.field("fieldOfView", &Camera::fieldOfView);
  d.field("nearClip", &Camera::nearClip);
  d.field("farClip", &Camera::farClip);
  d.field("backgroundColor", &Camera::backgroundColor);
}

Frustum Frustum::of(const glm::mat4& m) {
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f;
  f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (std::size_t i = 0; i < f.planes.size(); ++i)
    f.lengths[i] = glm::length(glm::vec3(f.planes[i]));
  return f;
}

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const glm::quat r = t.rotation();
  const glm::vec3 eye = t.position();
  // Left-handed: +Z is where the camera looks, +X the right of the screen.
  return glm::lookAtLH(eye, eye + r * glm::vec3(0, 0, 1), r * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  const float fov = std::clamp(fieldOfView, 1.f, 179.f);
  const float nearZ = std::max(nearClip, 0.001f);
  const float farZ = std::max(farClip, nearZ * 1.01f);
  return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-3f), nearZ, farZ);
}

void Camera::onEnable() {
  auto& list = liveCameras();
  std::erase_if(list, [](const Ref<Camera>& c) { return !c.raw(); });
  list.push_back(ref<Camera>());
}

void Camera::onDisable() {
  std::erase_if(liveCameras(),
                [this](const Ref<Camera>& c) { return !c.raw() || c.raw() == this; });
}

const Camera* Camera::drawing(const Engine& engine) {
  const Camera* best = nullptr;
  for (const Ref<Camera>& ref : liveCameras()) {
    const Camera* c = ref.raw();
    if (!c || &c->object().engine() != &engine || !c->activeAndEnabled()) continue;
    if (!best || before(*c, *best)) best = c;
  }
  return best;
}

}  // namespace engine
