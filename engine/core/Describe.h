// The describer a component class fills in inside TAXI_DESCRIBE (see Type.h), and the field
// traits: how each C++ field type is checked against a scene value, loaded from it and shown to
// the driver. Included by the source files that describe a class, never by the headers a script
// includes: it brings in the whole JSON library.
#pragma once

#include <concepts>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Array.h"
#include "engine/core/Color.h"
#include "engine/core/Object.h"
#include "engine/core/Type.h"

namespace engine {

// ---- field traits: how one C++ field type is checked, loaded and shown ----

template <class T, class = void>
struct FieldTraits;

// A scene number that does not fit the C++ type it is read into is refused, never wrapped round
// or turned into infinity: the reason when it does not fit, nothing when it does.
std::optional<std::string> integerOutOfRange(const json& integer, long long min, long long max);
std::optional<std::string> realOutOfRange(const json& number, double max);

template <class T>
struct IntTraits {
  static std::string kind() { return "int"; }
  static std::optional<std::string> validate(const json& v) {
    if (!v.is_number_integer()) return "expected an integer";
    return integerOutOfRange(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  static void load(T& f, const json& v, FieldContext&, SceneObject&) { f = v.get<T>(); }
  static json read(const T& f) { return f; }
};
template <>
struct FieldTraits<int> : IntTraits<int> {};
template <>
struct FieldTraits<long long> : IntTraits<long long> {};

template <class T>
struct RealTraits {
  static std::string kind() { return "number"; }
  static std::optional<std::string> validate(const json& v) {
    if (!v.is_number()) return "expected a number";
    return realOutOfRange(v, std::numeric_limits<T>::max());
  }
  static void load(T& f, const json& v, FieldContext&, SceneObject&) { f = v.get<T>(); }
  static json read(const T& f) { return f; }
};
template <>
struct FieldTraits<float> : RealTraits<float> {};
template <>
struct FieldTraits<double> : RealTraits<double> {};

template <>
struct FieldTraits<bool> {
  static std::string kind() { return "bool"; }
  static std::optional<std::string> validate(const json& v) {
    if (!v.is_boolean()) return "expected true or false";
    return std::nullopt;
  }
  static void load(bool& f, const json& v, FieldContext&, SceneObject&) { f = v.get<bool>(); }
  static json read(const bool& f) { return f; }
};

template <>
struct FieldTraits<std::string> {
  static std::string kind() { return "text"; }
  static std::optional<std::string> validate(const json& v) {
    if (!v.is_string()) return "expected a text";
    return std::nullopt;
  }
  static void load(std::string& f, const json& v, FieldContext&, SceneObject&) {
    f = v.get<std::string>();
  }
  static json read(const std::string& f) { return f; }
};

template <>
struct FieldTraits<glm::vec2> {
  static std::string kind() { return "vector2"; }
  static std::optional<std::string> validate(const json& v);
  static void load(glm::vec2& f, const json& v, FieldContext&, SceneObject&);
  static json read(const glm::vec2& f) { return json::array({f.x, f.y}); }
};

template <>
struct FieldTraits<glm::vec3> {
  static std::string kind() { return "vector"; }
  static std::optional<std::string> validate(const json& v);
  static void load(glm::vec3& f, const json& v, FieldContext&, SceneObject&);
  static json read(const glm::vec3& f) { return json::array({f.x, f.y, f.z}); }
};

template <>
struct FieldTraits<Color> {
  static std::string kind() { return "colour"; }
  static std::optional<std::string> validate(const json& v);
  static void load(Color& f, const json& v, FieldContext&, SceneObject&);
  static json read(const Color& f);
};

std::optional<std::string> validateReference(const json& v);

template <>
struct FieldTraits<Ref<SceneObject>> {
  static std::string kind() { return "object"; }
  static std::optional<std::string> validate(const json& v) { return validateReference(v); }
  static void load(Ref<SceneObject>& f, const json& v, FieldContext& ctx, SceneObject& self) {
    f.reset();
    if (v.is_null()) return;
    if (auto o = ctx.resolve(v.get<std::string>(), self)) f = Ref<SceneObject>(o);
  }
  static json read(const Ref<SceneObject>& f) {
    return f.alive() ? describeObject(f.raw()) : json(nullptr);
  }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string kind() { return T::staticTypeName; }
  static std::optional<std::string> validate(const json& v) { return validateReference(v); }
  static void load(Ref<T>& f, const json& v, FieldContext& ctx, SceneObject& self) {
    f.reset();
    if (v.is_null()) return;
    auto o = ctx.resolve(v.get<std::string>(), self);
    if (!o) return;
    auto* c = o->template getComponent<T>();
    if (!c) {
      ctx.warn("'" + o->path() + "' has no " + kind());
      return;
    }
    f = c->template ref<T>();
  }
  static json read(const Ref<T>& f) {
    return f.alive() ? describeObject(&f.raw()->object(), f.raw()) : json(nullptr);
  }
};

template <class T>
struct FieldTraits<Array<T>> {
  static std::string kind() { return "array of " + FieldTraits<T>::kind(); }
  static std::optional<std::string> validate(const json& v) {
    if (!v.is_array()) return "expected an array";
    for (std::size_t i = 0; i < v.size(); ++i)
      if (auto e = FieldTraits<T>::validate(v[i])) return "entry " + std::to_string(i) + ": " + *e;
    return std::nullopt;
  }
  static void load(Array<T>& f, const json& v, FieldContext& ctx, SceneObject& self) {
    f.clear();
    for (auto& e : v) {
      T item{};
      FieldTraits<T>::load(item, e, ctx, self);
      f.push_back(std::move(item));
    }
  }
  static json read(const Array<T>& f) {
    json out = json::array();
    for (auto& e : f) out.push_back(FieldTraits<T>::read(e));
    return out;
  }
};

// ---- the describer each class fills in ----

template <class C>
class Describer {
 public:
  explicit Describer(TypeInfo& info) : info_(info) {}

  template <class T>
  void field(const char* name, T C::*member) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldTraits<T>::kind();
    f.validate = [](const json& v) { return FieldTraits<T>::validate(v); };
    f.load = [member](Component& c, const json& v, FieldContext& ctx) {
      FieldTraits<T>::load(static_cast<C&>(c).*member, v, ctx, c.object());
    };
    f.read = [member](const Component* c) {
      return FieldTraits<T>::read(static_cast<const C*>(c)->*member);
    };
    info_.fields.push_back(std::move(f));
  }

  // Readable by the driver, never set by a scene.
  template <class T>
  void staticField(const char* name, T* ptr) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldTraits<T>::kind();
    f.isStatic = true;
    f.validate = [](const json&) -> std::optional<std::string> {
      return std::string("a static field cannot be set by a scene");
    };
    f.read = [ptr](const Component*) { return FieldTraits<T>::read(*ptr); };
    info_.fields.push_back(std::move(f));
  }

  // An enumeration, written and shown by the names given.
  template <class E>
  void enumField(const char* name, E C::*member, std::vector<std::pair<std::string, E>> names) {
    FieldInfo f;
    f.name = name;
    f.kind = "enumeration";
    f.validate = [names](const json& v) -> std::optional<std::string> {
      if (v.is_string())
        for (auto& [n, e] : names)
          if (n == v.get<std::string>()) return std::nullopt;
      return std::string("expected one of the enumeration's names");
    };
    f.load = [member, names](Component& c, const json& v, FieldContext&) {
      for (auto& [n, e] : names)
        if (n == v.get<std::string>()) static_cast<C&>(c).*member = e;
    };
    f.read = [member, names](const Component* c) -> json {
      E value = static_cast<const C*>(c)->*member;
      for (auto& [n, e] : names)
        if (e == value) return n;
      return static_cast<long long>(value);
    };
    info_.fields.push_back(std::move(f));
  }

  template <class E>
  void staticEnumField(const char* name, E* ptr, std::vector<std::pair<std::string, E>> names) {
    FieldInfo f;
    f.name = name;
    f.kind = "enumeration";
    f.isStatic = true;
    f.validate = [](const json&) -> std::optional<std::string> {
      return std::string("a static field cannot be set by a scene");
    };
    f.read = [ptr, names](const Component*) -> json {
      E value = *ptr;
      for (auto& [n, e] : names)
        if (e == value) return n;
      return static_cast<long long>(value);
    };
    info_.fields.push_back(std::move(f));
  }

  // A field with its own handling, for the rare field no trait covers.
  void custom(FieldInfo f) { info_.fields.push_back(std::move(f)); }
  // The check of what the fields name outside the scene file (TypeInfo::checkContent).
  void checkContent(decltype(TypeInfo::checkContent) check) {
    info_.checkContent = std::move(check);
  }
  // Which of the scene's deferred includes this component's fields choose (TypeInfo's).
  void choosesIncludes(decltype(TypeInfo::choosesIncludes) choose) {
    info_.choosesIncludes = std::move(choose);
  }

  // An operation takes no argument or one of the kinds below. One that answers a value (a check
  // such as "is there a network?") binds the same way: a button or the driver runs it and the
  // answer is dropped. B is C or the base class the operation is inherited from.
  template <class R, class B>
  requires std::derived_from<C, B>
  void op(const char* name, R (B::*fn)()) {
    info_.ops.push_back({name, ArgKind::none, [fn](Component& c, const OpArg&) {
                           static_cast<void>((static_cast<C&>(c).*fn)());
                         }});
  }
  template <class R, class B>
  requires std::derived_from<C, B>
  void op(const char* name, R (B::*fn)(int)) {
    info_.ops.push_back({name, ArgKind::integer, [fn](Component& c, const OpArg& a) {
                           static_cast<void>((static_cast<C&>(c).*fn)(static_cast<int>(a.i)));
                         }});
  }
  template <class R, class B>
  requires std::derived_from<C, B>
  void op(const char* name, R (B::*fn)(float)) {
    info_.ops.push_back({name, ArgKind::real, [fn](Component& c, const OpArg& a) {
                           static_cast<void>((static_cast<C&>(c).*fn)(static_cast<float>(a.f)));
                         }});
  }
  template <class R, class B>
  requires std::derived_from<C, B>
  void op(const char* name, R (B::*fn)(bool)) {
    info_.ops.push_back({name, ArgKind::boolean, [fn](Component& c, const OpArg& a) {
                           static_cast<void>((static_cast<C&>(c).*fn)(a.b));
                         }});
  }
  template <class R, class B>
  requires std::derived_from<C, B>
  void op(const char* name, R (B::*fn)(std::string)) {
    info_.ops.push_back({name, ArgKind::text, [fn](Component& c, const OpArg& a) {
                           static_cast<void>((static_cast<C&>(c).*fn)(a.s));
                         }});
  }

 private:
  TypeInfo& info_;
};

template <class C>
TypeInfo buildType(const char* name, bool isScript) {
  TypeInfo info;
  info.name = name;
  info.isScript = isScript;
  info.create = [] { return std::static_pointer_cast<Component>(std::make_shared<C>()); };
  Describer<C> d(info);
  C::describeType(d);
  return info;
}

}  // namespace engine
