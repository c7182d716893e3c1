// Animator states and transitions as scene data, and the built-in presets.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

namespace engine {

namespace {

// Throws instead of returning, so callers may use a value straight after its check. An empty
// `where` drops the prefix; an unknown preset's message, for instance, gets its "state '...'" from
// animStatesFromJson.
[[noreturn]] void fail(const std::string& where, const std::string& why) {
  throw std::invalid_argument(where.empty() ? why : where + ": " + why);
}

// An absent key gives the fallback, unchecked; a present one must be a number no lower than `min`.
// The default minimum of 0 refuses negative speeds, blends, lengths and key times, so callers that
// accept negative values pass their own.
float number(const json& o, const char* key, float fallback, const std::string& where,
             float min = 0.f) {
  // This test has to come first: operator[] on a const json cannot add a missing key, and reading
  // one is undefined.
  if (!o.contains(key)) return fallback;
  const json& v = o[key];
  if (!v.is_number()) fail(where, std::string("'") + key + "' expects a number");
  const float f = v.get<float>();
  if (f < min) fail(where, std::string("'") + key + "' must be at least " + std::to_string(min));
  return f;
}

bool flag(const json& o, const char* key, bool fallback, const std::string& where) {
  if (!o.contains(key)) return fallback;
  if (!o[key].is_boolean()) fail(where, std::string("'") + key + "' expects true or false");
  return o[key].get<bool>();
}

// An absent key and an empty text both come back as "", so callers that test empty() treat the two
// alike.
std::string text(const json& o, const char* key, const std::string& where) {
  if (!o.contains(key)) return {};
  if (!o[key].is_string()) fail(where, std::string("'") + key + "' expects a text");
  return o[key].get<std::string>();
}

glm::vec3 vec(const json& v, const std::string& where) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    fail(where, "expected [x, y, z]");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Turns a misspelt key into an error instead of a silently used default. The set is ordered, so
// the message lists the allowed keys sorted.
void onlyKeys(const json& o, const std::set<std::string>& allowed, const std::string& where) {
  for (auto& [k, v] : o.items())
    if (!allowed.count(k)) {
      std::string list;
      for (auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
      fail(where, "unknown key '" + k + "' (" + list + ")");
    }
}

// Splits one list of keys into three channels, each with its own times. Keys at 0 (position), 1
// (rotation) and 2 (position) give position two keys, at 0 and 2, and rotation a single one at 1.
AnimTrack parseTrack(const json& t, const std::string& where) {
  if (!t.is_object()) fail(where, "expected a track object");
  onlyKeys(t, {"target", "relative", "fromCurrent", "optional", "repeat", "ease", "keys"}, where);
  AnimTrack track;
  track.target = text(t, "target", where);
  // A boolean is the short form: true reads as "rest", false as "none". A number or null equals
  // none of the texts and ends in the error.
  if (t.contains("relative")) {
    const json& r = t["relative"];
    if (r.is_boolean())
      track.relative = r.get<bool>() ? AnimRelative::rest : AnimRelative::none;
    else if (r == "rest")
      track.relative = AnimRelative::rest;
    else if (r == "entry")
      track.relative = AnimRelative::entry;
    else if (r == "none")
      track.relative = AnimRelative::none;
    else
      fail(where, "'relative' expects true, false, \"rest\" or \"entry\"");
  }
  track.fromCurrent = flag(t, "fromCurrent", false, where);
  if (track.fromCurrent && track.relative != AnimRelative::none)
    fail(where, "'fromCurrent' starts from an absolute pose; it cannot be relative");
  track.optional = flag(t, "optional", false, where);
  track.repeat = flag(t, "repeat", false, where);
  if (t.contains("ease")) {
    auto e = t["ease"].is_string() ? easeByName(t["ease"].get<std::string>()) : std::nullopt;
    if (!e) fail(where, "'ease' expects an easing name (linear, easeInOut, outBack, ...)");
    track.ease = *e;
  }
  if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
    fail(where, "a track needs \"keys\": an array of {t, position?, rotation?, scale?}");
  // Two keys may share a time, since only a step back is refused: 0, 0.5, 0.5 passes, while 0,
  // 0.5, 0.4 fails at keys/2.
  float last = 0.f;
  for (std::size_t i = 0; i < t["keys"].size(); ++i) {
    const json& k = t["keys"][i];
    const std::string at = where + "/keys/" + std::to_string(i);
    if (!k.is_object()) fail(at, "expected a key object");
    onlyKeys(k, {"t", "position", "rotation", "scale"}, at);
    if (!k.contains("t")) fail(at, "a key needs its time \"t\"");
    const float time = number(k, "t", 0.f, at);
    if (time < last) fail(at, "keys go in time order");
    last = time;
    if (k.contains("position")) track.position.push_back({time, vec(k["position"], at)});
    if (k.contains("rotation"))
      track.rotation.push_back({time, Transform::fromEuler(vec(k["rotation"], at))});
    if (k.contains("scale")) track.scale.push_back({time, vec(k["scale"], at)});
  }
  if (track.position.empty() && track.rotation.empty() && track.scale.empty())
    fail(where, "the keys move nothing (give position, rotation or scale)");
  return track;
}

// ---- presets: poses relative to the rig's rest pose, so they fit any body's proportions ----
// Their tracks repeat, so a state may add a longer track of its own (a walk down a pavement) and
// the steps go on inside it.

AnimTrack part(const std::string& name) {
  AnimTrack t;
  t.target = "*" + name;
  // Against the rest pose, an identity rotation, a zero offset and a scale of 1 all mean "as at
  // rest"; the presets below rely on that.
  t.relative = AnimRelative::rest;
  t.optional = true;
  t.repeat = true;
  t.ease = Ease::inOutSine;
  return t;
}

// To and fro about one axis: `from` degrees at the start and end of the period, `to` half way.
AnimTrack sway(const std::string& name, glm::vec3 from, glm::vec3 to, float period) {
  AnimTrack t = part(name);
  const glm::quat a = Transform::fromEuler(from), b = Transform::fromEuler(to);
  // The first and last keys are equal, so the track repeats without a jump.
  t.rotation = {{0.f, a}, {period / 2, b}, {period, a}};
  return t;
}

// 30 degrees over 0.8 s gives 30 at 0, -30 at 0.4 and 30 again at 0.8. Passing -30 gives the same
// motion half a period out of step.
AnimTrack swing(const std::string& name, float degrees, float period) {
  return sway(name, {degrees, 0, 0}, {-degrees, 0, 0}, period);
}

const std::set<std::string> stateKeys{"name",    "preset", "loop",  "speed",
                                      "blendIn", "length", "tracks"};

// A preset is handed the whole state object, so its own options must be allowed together with the
// keys every state may have.
std::set<std::string> with(std::set<std::string> extra) {
  extra.insert(stateKeys.begin(), stateKeys.end());
  return extra;
}

}  // namespace

// A person rig: the animator's object holds parts named LeftLeg, RightLeg, Body and, below Body
// or beside it, LeftArm, RightArm and Head, each with its pivot at the joint (hips, shoulders,
// neck), arms hanging down their -Y. Parts a rig lacks are skipped.
AnimState animPreset(const std::string& preset, const json& p) {
  const std::string where = "preset '" + preset + "'";
  AnimState s;
  if (preset == "walk") {
    onlyKeys(p, with({"period", "swing", "armSwing", "bob"}), where);
    // A period of 0 is accepted and raised to 0.05, which keeps the key times apart and rising; a
    // negative one is already an error in number().
    const float period = std::max(0.05f, number(p, "period", 0.8f, where));
    const float legs = number(p, "swing", 30.f, where, -180.f);
    const float arms = number(p, "armSwing", 25.f, where, -180.f);
    const float bob = number(p, "bob", 0.04f, where, -10.f);
    s.loop = true;
    s.blendIn = 0.15f;
    // Each leg opposes the other leg and the arm on its own side: at time 0 the defaults put
    // LeftLeg at 30, RightLeg at -30, LeftArm at -25 and RightArm at 25.
    s.tracks = {swing("LeftLeg", legs, period), swing("RightLeg", -legs, period),
                swing("LeftArm", -arms, period), swing("RightArm", arms, period)};
    AnimTrack body = part("Body");
    const glm::vec3 up{0, bob, 0}, down{0.f};
    body.position = {{0, down},
                     {period / 4, up},
                     {period / 2, down},
                     {period * 3 / 4, up},
                     {period, down}};  // two steps, two bobs per cycle
    s.tracks.push_back(body);
  } else if (preset == "idle") {
    // Standing: legs straight, the arms hanging loose and swaying a little, the head looking
    // slowly one way and the other, the chest breathing.
    onlyKeys(p, with({"period", "breath", "armSway", "look"}), where);
    const float period = std::max(0.05f, number(p, "period", 3.f, where));
    const float breath = number(p, "breath", 0.015f, where, -1.f);
    const float arms = number(p, "armSway", 4.f, where, -90.f);
    const float look = number(p, "look", 15.f, where, -90.f);
    s.loop = true;
    s.blendIn = 0.2f;
    AnimTrack leftLeg = part("LeftLeg"), rightLeg = part("RightLeg");
    leftLeg.rotation = rightLeg.rotation = {{0.f, glm::quat(1, 0, 0, 0)}};
    // The arms mirror each other and do not swing back through 0: with 4 degrees the left moves
    // between -2 and -4, the right between 2 and 4.
    s.tracks = {leftLeg, rightLeg, sway("LeftArm", {0, 0, -arms / 2}, {0, 0, -arms}, period),
                sway("RightArm", {0, 0, arms / 2}, {0, 0, arms}, period)};
    AnimTrack head = part("Head");
    // The look takes two periods, which makes this the longest track: 6 s by default, during which
    // the 3 s arm and breath tracks run twice.
    head.rotation = {{0.f, Transform::fromEuler({0, look, 0})},
                     {period, Transform::fromEuler({0, -look, 0})},
                     {period * 2, Transform::fromEuler({0, look, 0})}};  // slower than a breath
    s.tracks.push_back(head);
    AnimTrack body = part("Body");
    body.position = {{0, glm::vec3(0.f)}};
    body.scale = {{0, glm::vec3(1.f)},
                  {period / 2, glm::vec3(1.f, 1.f + breath, 1.f)},
                  {period, glm::vec3(1.f)}};
    s.tracks.push_back(body);
  } else if (preset == "hail") {
    // Calling a taxi: the right arm up and out, waving over the head; the rest stands.
    onlyKeys(p, with({"period", "raise", "wave"}), where);
    const float period = std::max(0.05f, number(p, "period", 0.9f, where));
    const float raise = number(p, "raise", 150.f, where, -180.f);
    const float wave = number(p, "wave", 20.f, where, -90.f);
    s.loop = true;
    s.blendIn = 0.25f;
    AnimTrack leftLeg = part("LeftLeg"), rightLeg = part("RightLeg"), leftArm = part("LeftArm");
    leftLeg.rotation = rightLeg.rotation = leftArm.rotation = {{0.f, glm::quat(1, 0, 0, 0)}};
    // The wave is split evenly about the raise: 150 and 20 move the arm between 140 and 160
    // degrees.
    s.tracks = {leftLeg, rightLeg, leftArm,
                sway("RightArm", {0, 0, raise - wave / 2}, {0, 0, raise + wave / 2}, period)};
  } else if (preset == "fall") {
    // The whole figure tips over about its feet (its origin) from however it stood when hit.
    onlyKeys(p, with({"duration", "angle", "drop"}), where);
    const float duration = std::max(0.01f, number(p, "duration", 0.6f, where));
    const float angle = number(p, "angle", 90.f, where, -360.f);
    const float drop = number(p, "drop", 0.f, where, -100.f);
    AnimTrack t;
    t.relative = AnimRelative::entry;
    t.ease = Ease::easeIn;
    t.rotation = {{0, glm::quat(1, 0, 0, 0)}, {duration, Transform::fromEuler({angle, 0, 0})}};
    t.position = {{0, glm::vec3(0.f)}, {duration, glm::vec3(0, -drop, 0)}};
    s.tracks = {t};
  } else if (preset == "cameraMove") {
    // From wherever the camera is when the state begins to one pose, in local values.
    onlyKeys(p, with({"to", "duration", "ease", "target"}), where);
    if (!p.contains("to") || !p["to"].is_object())
      fail(where, "needs \"to\": {position?, rotation?}");
    const json& to = p["to"];
    onlyKeys(to, {"position", "rotation"}, where + "/to");
    const float duration = std::max(0.01f, number(p, "duration", 1.5f, where));
    AnimTrack t;
    t.target = text(p, "target", where);
    t.fromCurrent = true;
    t.ease = Ease::inOutSine;
    if (p.contains("ease")) {
      auto e = p["ease"].is_string() ? easeByName(p["ease"].get<std::string>()) : std::nullopt;
      if (!e) fail(where, "'ease' expects an easing name");
      t.ease = *e;
    }
    if (to.contains("position")) {
      const glm::vec3 v = vec(to["position"], where + "/to/position");
      // Both keys hold the goal, because the starting pose is not known while loading; fromCurrent
      // stands for it. The second key is there to give the track its duration.
      t.position = {{0, v}, {duration, v}};
    }
    if (to.contains("rotation")) {
      const glm::quat q = Transform::fromEuler(vec(to["rotation"], where + "/to/rotation"));
      t.rotation = {{0, q}, {duration, q}};
    }
    // An empty "to" object passes the key check above, so it is caught here.
    if (t.position.empty() && t.rotation.empty()) fail(where, "\"to\" moves nothing");
    s.tracks = {t};
  } else {
    fail("", "unknown preset '" + preset + "' (walk, idle, hail, fall, cameraMove)");
  }
  // Measures the preset's own tracks only; animStatesFromJson measures again after adding the
  // tracks written in the state.
  for (auto& t : s.tracks) s.length = std::max(s.length, t.length());
  return s;
}

// Builds each state in layers: the preset's values, then the state's own loop, speed and blendIn
// over them, then its tracks behind the preset's, and the length last. The first error throws, so
// a caller gets the whole list or nothing.
std::vector<AnimState> animStatesFromJson(const json& v) {
  if (!v.is_array()) fail("", "expected an array of states");
  std::vector<AnimState> out;
  std::set<std::string> names;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& s = v[i];
    std::string where = "state " + std::to_string(i);
    if (!s.is_object()) fail(where, "expected a state object");
    const std::string name = text(s, "name", where);
    if (name.empty()) fail(where, "a state needs a \"name\"");
    where = "state '" + name + "'";
    if (!names.insert(name).second) fail(where, "two states share this name");
    AnimState st;
    const std::string preset = text(s, "preset", where);
    if (!preset.empty()) {
      // Caught only to put the state's name in front, as in "state 'go': preset 'walk': 'period'
      // expects a number".
      try {
        st = animPreset(preset, s);
      } catch (const std::invalid_argument& e) {
        fail(where, e.what());
      }
    } else {
      onlyKeys(s, stateKeys, where);
    }
    st.name = name;
    // Each fallback is the value st already holds, so an absent key keeps the preset's: a walk
    // still loops and blends in over 0.15 s unless the file says otherwise.
    st.loop = flag(s, "loop", st.loop, where);
    st.speed = number(s, "speed", st.speed, where);
    st.blendIn = number(s, "blendIn", st.blendIn, where);
    if (s.contains("tracks")) {
      if (!s["tracks"].is_array()) fail(where, "'tracks' expects an array");
      for (std::size_t k = 0; k < s["tracks"].size(); ++k)
        st.tracks.push_back(parseTrack(s["tracks"][k], where + "/tracks/" + std::to_string(k)));
    }
    // A 12 s track added to a 0.8 s walk makes the state 12 s long, and the repeating steps fit
    // into it 15 times.
    for (auto& t : st.tracks) st.length = std::max(st.length, t.length());
    // A length given in the file replaces the measured one, whether it is longer or shorter.
    st.length = number(s, "length", st.length, where);
    out.push_back(std::move(st));
  }
  return out;
}

// Only "to" is required among the state names; a missing "from" is kept as an empty text.
std::vector<AnimTransition> animTransitionsFromJson(const json& v) {
  if (!v.is_array()) fail("", "expected an array of transitions");
  std::vector<AnimTransition> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const json& t = v[i];
    const std::string where = "transition " + std::to_string(i);
    if (!t.is_object()) fail(where, "expected a transition object");
    onlyKeys(t, {"from", "to", "trigger", "bool", "value", "afterEnd"}, where);
    AnimTransition tr;
    tr.from = text(t, "from", where);
    tr.to = text(t, "to", where);
    if (tr.to.empty()) fail(where, "a transition needs \"to\"");
    tr.trigger = text(t, "trigger", where);
    tr.boolName = text(t, "bool", where);
    tr.boolValue = flag(t, "value", true, where);
    tr.afterEnd = flag(t, "afterEnd", false, where);
    // Each condition given counts 1. An empty "trigger" or "bool" and an "afterEnd" of false count
    // 0, so {"to": "idle", "afterEnd": false} is refused as having no condition.
    const int kinds = int(!tr.trigger.empty()) + int(!tr.boolName.empty()) + int(tr.afterEnd);
    if (kinds != 1) fail(where, "give exactly one of \"trigger\", \"bool\" or \"afterEnd\"");
    out.push_back(std::move(tr));
  }
  return out;
}

}  // namespace engine
