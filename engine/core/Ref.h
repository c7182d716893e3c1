// Ref<T>: a weak handle to a scene object or a component.
//
// Scripts hold every object reference as a Ref. Using an empty Ref, or one whose object has been
// destroyed, throws MissingReference, so "the registered one no longer exists" is a question the
// script can ask (alive()) and a failure its guard can drop.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Errors.h"
#include "engine/core/TypeName.h"

namespace engine {

class SceneObject;
class Component;

namespace detail {
bool isDestroyed(const SceneObject& o);
bool isDestroyed(const Component& c);
// " 'name'" for a destroyed object, so the message says which one went; empty for a component,
// whose owner may already be gone.
std::string destroyedName(const SceneObject& o);
inline std::string destroyedName(const Component&) { return {}; }
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), raw_(other.raw_) {}

  // True when the handle points at an object that still exists in the game.
  bool alive() const { return live() != nullptr; }
  explicit operator bool() const { return alive(); }
  // The object while it still exists in the game, else null: alive() and raw() in one look.
  T* live() const {
    T* p = raw();
    return p && !detail::isDestroyed(*p) ? p : nullptr;
  }
  bool empty() const { return !alive(); }

  T* get() const {
    T* p = raw();
    // The messages name the type: a dropped failure's debug line then says what the scene lacks.
    constexpr std::string_view type = shortTypeName<T>();
    if (!p) throw MissingReference("missing reference to " + std::string(type));
    if (detail::isDestroyed(*p))
      throw MissingReference("reference to a destroyed " + std::string(type) +
                             detail::destroyedName(*p));
    return p;  // the scene keeps it alive for at least the rest of the frame
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

  // The object even when destroyed (for engine bookkeeping); null when freed. Looking is a plain
  // load of the handle's count, where locking it would be two atomic writes: these run for every
  // widget, wheel and camera every frame. What it returns is as safe to use as get()'s.
  T* raw() const { return ptr_.expired() ? nullptr : raw_; }
  std::weak_ptr<T> weak() const { return ptr_; }
  // A share of the object, for a caller whose own work may free it.
  std::shared_ptr<T> lock() const { return ptr_.lock(); }
  void reset() {
    ptr_.reset();
    raw_ = nullptr;
  }

  template <class U>
  bool operator==(const Ref<U>& o) const {
    return raw() == o.raw();
  }

 private:
  template <class U>
  friend class Ref;

  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;  // what ptr_ points at; read only while ptr_ has not expired
};

}  // namespace engine
