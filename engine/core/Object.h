// Scene objects, components and transforms.
//
// A SceneObject is owned by its parent (or by its scene, at the root) and carries a Transform and
// a list of components. It is active in the scene when its own flag and all its ancestors' flags
// are on. Lifecycle calls (creation, scene start, enable/disable) are run by the Engine; this file
// only holds the data and the tree.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeMacros.h"
#include "engine/core/TypeName.h"

namespace engine {

class Engine;
class SceneObject;
struct TypeInfo;

class Component : public std::enable_shared_from_this<Component> {
 public:
  virtual ~Component() = default;
  virtual const TypeInfo& type() const = 0;

  SceneObject& object() const { return *owner_; }
  class Transform& transform() const;
  bool enabled() const { return enabled_; }
  // Enabling a component of an active object runs its enable (and, the first time, its scene
  // start before its next frame); disabling runs its disable.
  void setEnabled(bool on);
  // Active in the scene and enabled: the state in which it receives calls.
  bool activeAndEnabled() const;
  bool destroyed() const;

  // Lifecycle, run by the engine. Engine parts override the ones they need; scripts see them too.
  virtual void onCreate() {}
  virtual void onSceneStart() {}
  virtual void onEnable() {}
  virtual void onDisable() {}

  // Adds what the automation driver shows of this component to an object's description
  // (text, colour, interactable, plays, volume...). The first component to set a key wins.
  virtual void describe(nlohmann::json& out) const;

  template <class T>
  Ref<T> ref() {
    return Ref<T>(std::static_pointer_cast<T>(shared_from_this()));
  }

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool live_ = false;  // enable has run and disable has not
};

// Position, rotation and scale relative to the parent; world values are derived on demand.
// Rotations follow the usual game convention: Euler angles in degrees, applied Z, then X, then Y.
//
// Every change goes through a setter, which counts it (changes()), so a system that keeps
// something derived from a transform (the physics world's static colliders) can tell whether it
// changed since it last looked without comparing values. A watched transform that changes is
// also listed (once) among the watched transforms changed since their engine's consumer last took
// them (takeChangedWatched): a frame in which none moved costs that system nothing, and one in
// which a few moved costs it those few, not all it watches.
// The world matrix (and the world rotation) is kept from one call to the next and made again only
// when this transform, its parent (which object, or its own world matrix) or anything above
// changed since: a change
// marks the kept matrices of the transform and its subtree out of date, and the walk stops at a
// transform already marked, whose subtree is marked too (a kept matrix is never newer than its
// parent's). So a moving object whose parts nobody reads costs one mark a change, reading a kept
// matrix costs one test, and a city of still objects under a few moving ones costs those few a
// matrix product each. A destroyed object's matrix is never kept: it is no longer in its
// parent's list of children for a change to reach. Main thread only, as all scene objects.
class Transform : public Component {
  TAXI_COMPONENT(Transform)

 public:
  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    changed();
  }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    changed();
  }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    changed();
  }

  // How many times the local pose was set (a value set back to what it was counts too).
  uint32_t changes() const { return changes_; }
  // From now on this transform's changes are listed for takeChangedWatched(); for good.
  void watch() { watched_ = true; }
  // Moves the watched transforms of `engine` changed since the last take into `out` (cleared
  // first), each once, in the order they first changed; other engines' stay listed for theirs.
  static void takeChangedWatched(const Engine& engine, std::vector<Transform*>& out);

  Transform() = default;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  ~Transform() override;

  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const { return world(); }
  glm::vec3 position() const;
  void setPosition(const glm::vec3& world);
  glm::quat rotation() const { return (stale_ & kStaleRotation) ? makeRotation() : rotation_; }
  void setRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;  // world, degrees
  void setEulerAngles(const glm::vec3& degrees);
  glm::vec3 forward() const;

  static glm::quat fromEuler(const glm::vec3& degrees);
  static glm::vec3 toEuler(const glm::quat& q);

  // Moves current towards target by at most maxStep without passing it.
  static glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxStep);

 private:
  friend class SceneObject;
  struct Listed {
    Transform* transform;
    const Engine* engine;
  };
  static std::vector<Listed>& changedList();
  void changed() {
    ++changes_;
    if (watched_ && !listed_) list();
    if (stale_ != kStaleAll) markWorldStale();
  }
  void list();
  void unlist();
  // Marks this world matrix and rotation and those below it out of date, down to the ones already
  // marked.
  void markWorldStale();
  // The world matrix, made again if it is out of date (see the class comment).
  const glm::mat4& world() const { return (stale_ & kStaleWorld) ? makeWorld() : world_; }
  const glm::mat4& makeWorld() const;
  const glm::quat& makeRotation() const;
  // The inverse of the world matrix (what a child placed in the world is placed by), kept as
  // the world matrix is, once asked for.
  const glm::mat4& inverseWorld() const {
    return (stale_ & kStaleInverse) ? makeInverseWorld() : *inverseWorld_;
  }
  const glm::mat4& makeInverseWorld() const;

  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  uint32_t changes_ = 0;
  bool watched_ = false;
  bool listed_ = false;  // in changedList()
  // The kept world matrix and rotation, and which of them are out of date (one that is is out of
  // date in all below it too).
  // (The inverse is kept only while the world matrix is.)
  static constexpr uint8_t kStaleWorld = 1, kStaleRotation = 2, kStaleInverse = 4, kStaleAll = 7;
  mutable uint8_t stale_ = kStaleAll;
  mutable glm::quat rotation_{1.f, 0.f, 0.f, 0.f};
  mutable glm::mat4 world_{1.f};
  mutable std::unique_ptr<glm::mat4> inverseWorld_;  // made by the first inverseWorld()
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  std::string name;
  std::string tag;

  Engine& engine() const { return *engine_; }
  int id() const { return id_; }
  Transform& transform() const { return *transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Switching an object on runs the creations and enables of its subtree inside this call.
  void setActive(bool on);
  bool destroyed() const { return destroyed_; }
  // Destroys this object and its subtree now: disables run, delayed calls and routines die,
  // handles go empty. The memory goes at the end of the frame.
  void destroy();

  SceneObject* parent() const { return parent_; }
  const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
  SceneObject* child(std::string_view name) const;
  // "Panel/Button" below this object; null when absent.
  SceneObject* find(std::string_view relativePath) const;
  // Names from the root, joined by '/'.
  std::string path() const;
  bool longLived() const { return longLived_; }

  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // The first T on this object or, depth first, its descendants (inactive ones included).
  template <class T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  // The T a script cannot do without: throws MissingReference ("'Path' has no T") when this
  // object carries none, so the guard that drops the step says what the scene lacks.
  template <class T>
  T& require() const {
    if (auto* t = getComponent<T>()) return *t;
    missingComponent(shortTypeName<T>());
  }
  // A component by its type name; throws MissingReference when the object has none.
  Component& component(std::string_view typeName) const;
  Component* findComponent(std::string_view typeName) const;

  // Building in code (tests, the loader). Components added to an active object that is already
  // in play are created and enabled at once.
  template <class T>
  T& addComponent() {
    auto c = std::make_shared<T>();
    T& ref = *c;
    attach(c);
    return ref;
  }
  void attach(std::shared_ptr<Component> c);
  // Building only (the loader): takes a child that is not in play yet.
  void adopt(std::shared_ptr<SceneObject> child);
  void setActiveFlag(bool on) { activeSelf_ = on; }  // before play only; no lifecycle runs

  Ref<SceneObject> ref() { return Ref<SceneObject>(shared_from_this()); }

 private:
  friend class Engine;
  friend class Component;
  [[noreturn]] void missingComponent(std::string_view typeName) const;
  // Destroyed now (by the engine): its kept world matrix goes with it (see Transform).
  void markDestroyed() {
    destroyed_ = true;
    transform_->stale_ = Transform::kStaleAll;
  }
  Engine* engine_;
  int id_;
  SceneObject* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool longLived_ = false;
  bool inPlay_ = false;  // part of a loaded scene (false while the loader is still building it)
};

}  // namespace engine
