/*
 * Keeps the scene tree and derives world placement from it on demand. A setter on a transform
 * counts the change, lists the transform if it is watched, and marks kept world values stale down
 * the subtree; the next read climbs to the nearest ancestor still fresh and multiplies back down
 * from there. The list of changed transforms is shared by every engine in the process, and each
 * takes only its own entries. Switching, attaching and destroying objects go on to the Engine,
 * which runs the lifecycle calls.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Type.h"

namespace engine {

namespace detail {
bool isDestroyed(const SceneObject& o) { return o.destroyed(); }
bool isDestroyed(const Component& c) { return c.destroyed(); }
}  // namespace detail

// ---- Component ----

Transform& Component::transform() const { return owner_->transform(); }

// The owner is null before attach() and again once the object is gone, so a component that
// outlives its object reads as destroyed.
bool Component::destroyed() const { return !owner_ || owner_->destroyed(); }

bool Component::activeAndEnabled() const { return live_; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before play only the flag is stored, and the engine is not told.
  if (owner_ && owner_->inPlay_ && !owner_->destroyed())
    owner_->engine().componentEnabledChanged(*this);
}

void Component::describe(nlohmann::json&) const {}

// ---- Transform ----

TAXI_DESCRIBE(Transform) {}

std::vector<Transform::Listed>& Transform::changedList() {
  // Never destroyed: transforms may outlive the statics of this file at exit.
  static auto* list = new std::vector<Listed>();
  return *list;
}

// The list holds raw pointers, so an entry must not outlive its transform.
Transform::~Transform() { unlist(); }

void Transform::list() {
  listed_ = true;
  changedList().push_back({this, &object().engine()});
}

void Transform::unlist() {
  if (!listed_) return;
  listed_ = false;
  auto& l = changedList();
  std::erase_if(l, [&](const Listed& e) { return e.transform == this; });
}

void Transform::takeChangedWatched(const Engine& engine, std::vector<Transform*>& out) {
  out.clear();
  auto& l = changedList();
  std::erase_if(l, [&](const Listed& e) {
    if (e.engine != &engine) return false;
    // Cleared so that the next change can list the transform again; left set, changed() would skip
    // it from then on.
    e.transform->listed_ = false;
    out.push_back(e.transform);
    return true;
  });
}

namespace {
// a * b for two matrices that place, rotate and scale (bottom row 0 0 0 1): what the general
// product gives, less the terms that are always zero.
glm::mat4 placementProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 r;
  for (int j = 0; j < 3; ++j) {
    const glm::vec3 c =
        glm::vec3(a[0]) * b[j][0] + glm::vec3(a[1]) * b[j][1] + glm::vec3(a[2]) * b[j][2];
    r[j] = glm::vec4(c, 0.f);
  }
  const glm::vec3 t = glm::vec3(a[0]) * b[3][0] + glm::vec3(a[1]) * b[3][1] +
                      glm::vec3(a[2]) * b[3][2] + glm::vec3(a[3]);
  r[3] = glm::vec4(t, 1.f);
  return r;
}
}  // namespace

glm::mat4 Transform::localMatrix() const {
  // translate * rotate * scale, written out: the rotation's columns scaled, then the position.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  glm::mat4 m;
  m[0] = glm::vec4(r[0] * localScale_.x, 0.f);
  m[1] = glm::vec4(r[1] * localScale_.y, 0.f);
  m[2] = glm::vec4(r[2] * localScale_.z, 0.f);
  m[3] = glm::vec4(localPosition_, 1.f);
  return m;
}

void Transform::markWorldStale() {
  stale_ = kStaleAll;
  for (const auto& c : object().children()) {
    Transform& t = c->transform();
    if (t.stale_ != kStaleAll) t.markWorldStale();
  }
}

// Each is kept only under a kept parent's: a destroyed object, which left its parent's children
// so that no change above reaches it, keeps none, nor does anything below it.
const glm::mat4& Transform::makeWorld() const {
  const SceneObject& o = object();
  const SceneObject* p = o.parent();
  if (!p) {
    world_ = localMatrix();
    if (!o.destroyed()) stale_ &= ~kStaleWorld;
    return world_;
  }
  const Transform& pt = p->transform();
  world_ = placementProduct(pt.world(), localMatrix());
  // Tested after pt.world(), which clears the parent's bit when it can. A bit still set means the
  // parent's matrix is not kept, so this one may not be either.
  if (!o.destroyed() && !(pt.stale_ & kStaleWorld)) stale_ &= ~kStaleWorld;
  return world_;
}

// Composed from the quaternions up the chain and not read off the world matrix, whose columns also
// carry scale.
const glm::quat& Transform::makeRotation() const {
  const SceneObject& o = object();
  const SceneObject* p = o.parent();
  if (!p) {
    rotation_ = localRotation_;
    if (!o.destroyed()) stale_ &= ~kStaleRotation;
    return rotation_;
  }
  const Transform& pt = p->transform();
  rotation_ = pt.rotation() * localRotation_;
  if (!o.destroyed() && !(pt.stale_ & kStaleRotation)) stale_ &= ~kStaleRotation;
  return rotation_;
}

const glm::mat4& Transform::makeInverseWorld() const {
  const glm::mat4 inverse = glm::inverse(world());
  if (!inverseWorld_) inverseWorld_ = std::make_unique<glm::mat4>();
  *inverseWorld_ = inverse;
  // world() above has already cleared the world bit if that matrix is kept; otherwise the inverse
  // is made again on the next call.
  if (!(stale_ & kStaleWorld)) stale_ &= ~kStaleInverse;
  return *inverseWorld_;
}

// Needs the parent's matrix only, so reading the position of a moving object does not make its
// own.
glm::vec3 Transform::position() const {
  const SceneObject* p = object().parent();
  if (!p) return localPosition_;
  return glm::vec3(p->transform().world() * glm::vec4(localPosition_, 1.f));
}

void Transform::setPosition(const glm::vec3& world) {
  const SceneObject* p = object().parent();
  setLocalPosition(p ? glm::vec3(p->transform().inverseWorld() * glm::vec4(world, 1.f)) : world);
}

void Transform::setRotation(const glm::quat& world) {
  const SceneObject* p = object().parent();
  // Solves parent * local = world for local, hence the inverse on the left.
  setLocalRotation(p ? glm::inverse(p->transform().rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return toEuler(rotation()); }
void Transform::setEulerAngles(const glm::vec3& degrees) { setRotation(fromEuler(degrees)); }
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0.f, 0.f, 1.f); }

glm::quat Transform::fromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::toEuler(const glm::quat& qIn) {
  // Inverse of fromEuler (R = Ry * Rx * Rz), read off the rotation matrix.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // The third column's y is -sin(x). Rounding can push it just past 1, where asin would give NaN.
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sx), y, z;
  // 0.9999 is a pitch of about 89.2 degrees. Beyond it cos(x) nears zero and the terms used for y
  // and z fade out. Only one combined angle is left there: (90, 50, 20) comes back as (90, 30, 0),
  // the same rotation.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // looking straight up or down: fold z into y
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  // Negative angles are moved up a full turn: a pitch of -30 reads as 330.
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0.f) deg[i] += 360.f;
  return deg;
}

glm::vec3 Transform::moveTowards(const glm::vec3& current, const glm::vec3& target, float maxStep) {
  const glm::vec3 d = target - current;
  const float len = glm::length(d);
  // From 0 towards 10 with a step of 3 the result is 3; from 8 it is exactly 10. The zero test
  // keeps a negative step from dividing by zero when already at the target.
  if (len <= maxStep || len == 0.f) return target;
  return current + d / len * maxStep;
}

// ---- SceneObject ----

SceneObject::SceneObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(&engine), id_(engine.nextObjectId_++) {
  // The transform is the first component, and components_ owns it; transform_ is only a shortcut
  // to it.
  auto t = std::make_shared<Transform>();
  transform_ = t.get();
  t->owner_ = this;
  components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
  // A transform kept alive by a handle past its object is no longer anybody's change.
  if (transform_) {
    transform_->unlist();
    transform_->stale_ = Transform::kStaleAll;  // so that a change to it walks no children
  }
  // Handles may keep components alive longer than the object, so their way back to it is cut here.
  for (auto& c : components_) c->owner_ = nullptr;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return !destroyed_;
}

void SceneObject::setActive(bool on) {
  if (destroyed_ || activeSelf_ == on) return;
  // Asks about the parent alone, since this object's own flag is what changes. Under an inactive
  // parent the switch alters nothing in effect, so only the flag is kept.
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = on;
  if (!inPlay_ || !parentActive) return;
  if (on)
    engine_->objectActivated(*this);
  else
    engine_->objectDeactivated(*this);
}

void SceneObject::destroy() {
  if (!destroyed_) engine_->destroyObject(*this);
}

// Direct children only. Destroyed ones are passed over, so a new child of the same name is found
// instead.
SceneObject* SceneObject::child(std::string_view n) const {
  for (auto& c : children_)
    if (c->name == n && !c->destroyed_) return c.get();
  return nullptr;
}

// Takes one part per turn; ".." climbs, while "." and empty parts stay put, so "A//B/" finds the
// same object as "A/B". An empty path gives this object, and climbing past the root gives null.
SceneObject* SceneObject::find(std::string_view rel) const {
  const SceneObject* o = this;
  while (!rel.empty() && o) {
    const auto slash = rel.find('/');
    const std::string_view part = rel.substr(0, slash);
    if (part == "..")
      o = o->parent_;
    else if (!part.empty() && part != ".")
      o = o->child(part);
    rel = slash == std::string_view::npos ? std::string_view{} : rel.substr(slash + 1);
  }
  return const_cast<SceneObject*>(o);
}

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name : name; }

// Matches the exact name type() reports, whereas getComponent<T>() also accepts classes derived
// from T.
Component* SceneObject::findComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (c->type().name == typeName) return c.get();
  return nullptr;
}

Component& SceneObject::component(std::string_view typeName) const {
  if (auto* c = findComponent(typeName)) return *c;
  missingComponent(typeName);
}

void SceneObject::missingComponent(std::string_view typeName) const {
  throw MissingReference("'" + path() + "' has no " + std::string(typeName));
}

void SceneObject::attach(std::shared_ptr<Component> c) {
  // Set before the engine is told, because the component reaches its object and transform through
  // it.
  c->owner_ = this;
  components_.push_back(c);
  engine_->treeChanged();
  if (inPlay_ && activeInHierarchy()) engine_->componentAttached(*c);
}

void SceneObject::adopt(std::shared_ptr<SceneObject> c) {
  c->parent_ = this;
  // World values kept so far were made without this parent. Marking them is not a change of the
  // local pose: changes() stays as it was and a watched transform is not listed.
  c->transform().markWorldStale();
  children_.push_back(std::move(c));
  engine_->treeChanged();
}

}  // namespace engine
