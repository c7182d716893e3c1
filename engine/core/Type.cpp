/*
 * Checks JSON values and typed words, turns them into operation arguments and field values, and
 * describes live objects as JSON. The checks share one convention: nullopt means the value is
 * good, and a text says what is wrong with it. For fields, validate must have accepted a value
 * before load gets it, because load indexes and converts without checking again. The two range
 * helpers need a value already known to be a number, so the kind checks come before them. The
 * registry behind types() is the one piece of shared state here.
 */
#include "engine/core/Type.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/Describe.h"

namespace engine {

// The names carry their article because they complete the sentence "the operation takes ...".
const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::none:
      return "no argument";
    case ArgKind::integer:
      return "an integer";
    case ArgKind::real:
      return "a number";
    case ArgKind::boolean:
      return "true or false";
    case ArgKind::text:
      return "a text";
  }
  return "?";
}

// The JSON library keeps non-negative parsed integers as unsigned, and one above the signed 64-bit
// range would turn negative if read as signed, so those are compared unsigned. That branch ignores
// min and casts max, so min must not be above 0 nor max below it. With int limits, 3000000000 is
// refused against 2147483647.
std::optional<std::string> integerOutOfRange(const json& v, long long min, long long max) {
  const bool fits = v.is_number_unsigned()
                        ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)
                        : v.get<std::int64_t>() >= min && v.get<std::int64_t>() <= max;
  if (fits) return std::nullopt;
  return "number out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
}

// Compares as double, before any narrowing: 1e39 is finite as a double but exceeds FLT_MAX (about
// 3.4e38), so it is refused.
std::optional<std::string> realOutOfRange(const json& v, double max) {
  const double d = v.get<double>();
  if (std::isfinite(d) && std::fabs(d) <= max) return std::nullopt;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", max);
  return std::string("number out of range (-") + limit + " to " + limit + ")";
}

// The value in out counts only when nullopt is returned. An integer argument refuses 3.0, which
// JSON holds as a floating number, while a real one accepts 3.
std::optional<std::string> OpArg::fromJson(const json& v, ArgKind want, OpArg& out) {
  out = OpArg{};
  out.kind = want;
  const std::string expected = std::string("the operation takes ") + argKindName(want);
  switch (want) {
    case ArgKind::none:
      if (!v.is_null()) return expected;
      return std::nullopt;
    case ArgKind::integer:
      // The operations take an int.
      if (!v.is_number_integer()) return expected;
      if (auto e = integerOutOfRange(v, INT_MIN, INT_MAX)) return expected + ": " + *e;
      out.i = v.get<long long>();
      return std::nullopt;
    case ArgKind::real:
      // The operations take a float.
      if (!v.is_number()) return expected;
      if (auto e = realOutOfRange(v, FLT_MAX)) return expected + ": " + *e;
      out.f = v.get<double>();
      return std::nullopt;
    case ArgKind::boolean:
      if (!v.is_boolean()) return expected;
      out.b = v.get<bool>();
      return std::nullopt;
    case ArgKind::text:
      if (!v.is_string()) return expected;
      out.s = v.get<std::string>();
      return std::nullopt;
  }
  return expected;
}

std::optional<std::string> OpArg::fromWord(const std::string& w, ArgKind want, OpArg& out) {
  out = OpArg{};
  out.kind = want;
  const std::string expected = std::string("the operation takes ") + argKindName(want);
  switch (want) {
    case ArgKind::none:
      if (!w.empty()) return expected;
      return std::nullopt;
    case ArgKind::integer: {
      // The whole word must be used up: "12x" stops at the x and is refused. Parsing into the
      // wider out.i lets "3000000000" through to the range check below, which names the limits.
      auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out.i);
      if (w.empty() || ec != std::errc() || p != w.data() + w.size()) return expected;
      // The same range a scene value must keep: the operations take an int.
      if (auto e = integerOutOfRange(json(out.i), INT_MIN, INT_MAX)) return expected + ": " + *e;
      return std::nullopt;
    }
    case ArgKind::real: {
      // stod throws on a word that is no number or overflows a double, and it accepts "inf" and
      // "nan", hence both the catch and the isfinite test.
      try {
        std::size_t used = 0;
        out.f = std::stod(w, &used);
        if (used != w.size() || !std::isfinite(out.f)) return expected;
        if (auto e = realOutOfRange(json(out.f), FLT_MAX)) return expected + ": " + *e;
      } catch (...) {
        return expected;
      }
      return std::nullopt;
    }
    case ArgKind::boolean:
      if (w == "true" || w == "1")
        out.b = true;
      else if (w == "false" || w == "0")
        out.b = false;
      else
        return expected;
      return std::nullopt;
    case ArgKind::text:
      out.s = w;
      return std::nullopt;
  }
  return expected;
}

json OpArg::toJson() const {
  switch (kind) {
    case ArgKind::none:
      return nullptr;
    case ArgKind::integer:
      return i;
    case ArgKind::real:
      return f;
    case ArgKind::boolean:
      return b;
    case ArgKind::text:
      return s;
  }
  return nullptr;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(const std::string& n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// Built on the first call, so static initialisers in other source files can already use it.
TypeRegistry& types() {
  static TypeRegistry registry;
  return registry;
}

json describeObject(const SceneObject* o, const Component* first) {
  if (!o) return nullptr;
  json out = {{"path", o->path()}, {"active", o->activeInHierarchy()}};
  json extra = json::object();
  if (first) first->describe(extra);
  for (auto& c : o->components())
    if (c.get() != first) {
      // Each component writes to its own object first, so that on a shared key the earlier writer
      // wins, with `first` ahead of all others.
      json more = json::object();
      c->describe(more);
      for (auto& [k, v] : more.items())
        if (!extra.contains(k)) extra[k] = v;
    }
  // Copied last, so a component that writes "path" or "active" replaces the object's own value.
  for (auto& [k, v] : extra.items()) out[k] = v;
  return out;
}

std::optional<std::string> FieldTraits<glm::vec2>::validate(const json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    return "expected [x, y]";
  for (auto& e : v)
    if (auto why = realOutOfRange(e, FLT_MAX)) return why;
  return std::nullopt;
}

void FieldTraits<glm::vec2>::load(glm::vec2& f, const json& v, FieldContext&, SceneObject&) {
  f = {v[0].get<float>(), v[1].get<float>()};
}

std::optional<std::string> FieldTraits<glm::vec3>::validate(const json& v) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    return "expected [x, y, z]";
  for (auto& e : v)
    if (auto why = realOutOfRange(e, FLT_MAX)) return why;
  return std::nullopt;
}

void FieldTraits<glm::vec3>::load(glm::vec3& f, const json& v, FieldContext&, SceneObject&) {
  f = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

namespace {
// Reads two hex digits per part, at offsets 1, 3, 5 and 7: "#ff8000" gives 1, 128/255 (about 0.5),
// 0 and alpha 1. On failure c may be partly written.
bool parseHexColor(const std::string& s, Color& c) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  auto byte = [&](std::size_t at, float& out) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + 2, v, 16);
    if (ec != std::errc() || p != s.data() + at + 2) return false;
    out = static_cast<float>(v) / 255.f;
    return true;
  };
  c.a = 1.f;
  return byte(1, c.r) && byte(3, c.g) && byte(5, c.b) && (s.size() == 7 || byte(7, c.a));
}
}  // namespace

std::optional<std::string> FieldTraits<Color>::validate(const json& v) {
  Color c;
  if (v.is_string() && parseHexColor(v.get<std::string>(), c)) return std::nullopt;
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    for (auto& e : v)
      if (!e.is_number() || e.get<double>() < 0 || e.get<double>() > 1)
        return "colour parts are numbers from 0 to 1";
    return std::nullopt;
  }
  return "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
}

void FieldTraits<Color>::load(Color& f, const json& v, FieldContext&, SceneObject&) {
  if (v.is_string()) {
    parseHexColor(v.get<std::string>(), f);
    return;
  }
  f = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
       v.size() == 4 ? v[3].get<float>() : 1.f};
}

// Gives four numbers even for a colour that was loaded from hex text.
json FieldTraits<Color>::read(const Color& f) { return json::array({f.r, f.g, f.b, f.a}); }

// Checks the JSON kind alone: a text naming no existing object passes.
std::optional<std::string> validateReference(const json& v) {
  if (v.is_null() || v.is_string()) return std::nullopt;
  return "expected the path or \"#id\" of an object, or null";
}

}  // namespace engine
