#include "engine/anim/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include "engine/anim/Wrap.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/scene/BlobShadows.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshRenderer.h"

namespace engine {

namespace {

FieldInfo jsonField(const char* name, const char* kind,
                    std::function<void(Animator&, const json&)> load,
                    std::function<json(const Animator&)> read,
                    std::function<void(const json&)> check) {
  FieldInfo f;
  f.name = name;
  f.kind = kind;
  f.validate = [check](const json& v) -> std::optional<std::string> {
    try {
      check(v);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::nullopt;
  };
  f.load = [load](Component& c, const json& v, FieldContext&) {
    load(static_cast<Animator&>(c), v);
  };
  f.read = [read](const Component* c) { return read(*static_cast<const Animator*>(c)); };
  return f;
}

// Where time t falls among a channel's keys: between keys i - 1 and i (0 < i < n) at eased
// progress u; i = 0 at or before the first key, i = n at or after the last (the value held).
struct KeyAt {
  std::size_t i;
  float u;
};

template <class T, class Eased>
KeyAt locate(const std::vector<AnimKey<T>>& keys, float t, Eased eased) {
  if (t <= keys.front().t) return {0, 0.f};
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].t) return {i, eased((t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t))};
  return {keys.size(), 0.f};
}

// locate, starting from the pair found last time (`hint`, the i it gave): a track eases between
// the same two keys for many frames on end, and then moves on to the next pair. Only for keys in
// time order (as scene files give them), where t in [keys[i - 1].t, keys[i].t) after the first
// key means the plain search stops at i too.
template <class T, class Eased>
KeyAt locateFrom(const std::vector<AnimKey<T>>& keys, float t, Eased eased, std::size_t& hint) {
  const std::size_t n = keys.size();
  for (std::size_t i = hint; i <= hint + 1 && i < n; ++i)
    if (i > 0 && keys[i - 1].t <= t && t < keys[i].t && t > keys.front().t) {
      hint = i;
      return {i, eased((t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t))};
    }
  const KeyAt at = locate(keys, t, eased);
  hint = at.i;
  return at;
}

template <class T>
bool inTimeOrder(const std::vector<AnimKey<T>>& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (!(keys[i - 1].t <= keys[i].t)) return false;
  return true;
}

// Two channels whose keys fall at the very same times are at the same pair and progress.
template <class A, class B>
bool sameTimes(const std::vector<AnimKey<A>>& a, const std::vector<AnimKey<B>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint32_t>(a[i].t) != std::bit_cast<uint32_t>(b[i].t)) return false;
  return true;
}

// A key's value; `first` stands in for the first key's (fromCurrent).
template <class T>
const T& keyValue(const std::vector<AnimKey<T>>& keys, std::size_t i, const T* first) {
  return i == 0 && first ? *first : keys[i].value;
}

glm::vec3 mixVec(const glm::vec3& a, const glm::vec3& b, float u) { return a * (1.f - u) + b * u; }
glm::quat mixRot(const glm::quat& a, const glm::quat& b, float u) { return glm::slerp(a, b, u); }

// The value of one channel at time t: the keys' values eased between each pair, held before the
// first key and after the last.
glm::vec3 sampleVecAt(const std::vector<AnimKey<glm::vec3>>& keys, const KeyAt& at,
                      const glm::vec3* first) {
  if (at.i == 0) return keyValue(keys, 0, first);
  if (at.i == keys.size()) return keyValue(keys, keys.size() - 1, first);
  return mixVec(keyValue(keys, at.i - 1, first), keyValue(keys, at.i, first), at.u);
}

template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// What the tracks of one pose ask again and again with the very same arguments, kept for the
// next track: a preset's limbs share one cycle (one wrapped time, one eased progress), and a left
// and a right limb swing through the same angle (the same two sines). Compared to the bit, so
// the answers are the functions' own.
struct Animator::Recent {
  bool wrappedKept = false, easedKept = false, sinesKept = false;
  uint32_t length = 0, time = 0;  // wrapPeriod(time, length) = wrapped
  float wrapped = 0.f;
  Ease ease = Ease::linear;  // ease(ease, progress) = eased
  uint32_t progress = 0;
  float eased = 0.f;
  uint32_t angle = 0, share = 0;  // sin((1 - share) angle), sin(share angle)
  float sines[2] = {0.f, 0.f};

  static uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
  float wrap(float t, float len) {
    if (!wrappedKept || bits(len) != length || bits(t) != time) {
      wrappedKept = true;
      length = bits(len);
      time = bits(t);
      wrapped = wrapPeriod(t, len);
    }
    return wrapped;
  }
  float easeOf(Ease e, float u) {
    if (e == Ease::linear) return std::clamp(u, 0.f, 1.f);  // straight time: no call
    if (!easedKept || e != ease || bits(u) != progress) {
      easedKept = true;
      ease = e;
      progress = bits(u);
      eased = engine::ease(e, u);
    }
    return eased;
  }
  const float* sinesOf(float theta, float a) {
    if (!sinesKept || bits(theta) != angle || bits(a) != share) {
      sinesKept = true;
      angle = bits(theta);
      share = bits(a);
      sines[0] = std::sin((1.f - a) * theta);
      sines[1] = std::sin(a * theta);
    }
    return sines;
  }
};

// glm::slerp step for step (so the same rotation to the last bit), but with the acos and the sine
// of the keys' angle taken from `c` when `c` was worked out for the same pair of keys: the pair
// ending at key `pair` of the key list at `keys` (within one state, whose first key stands for
// the same rotation all through it).
glm::quat Animator::slerpKept(const glm::quat& x, const glm::quat& y, float a, SlerpAngle& c,
                              const void* keys, std::size_t pair, Recent& recent) {
  if (!c.valid || c.pair != pair || c.keys != keys) {
    float cosTheta = glm::dot(x, y);
    c.flip = cosTheta < 0.f;
    if (c.flip) cosTheta = -cosTheta;
    c.linear = cosTheta > 1.f - glm::epsilon<float>();
    if (!c.linear) {
      c.angle = std::acos(cosTheta);
      c.sinAngle = std::sin(c.angle);
    }
    auto unit = [](float f) {
      const uint32_t b = std::bit_cast<uint32_t>(f);
      return b == 0u || b == std::bit_cast<uint32_t>(1.f) || b == std::bit_cast<uint32_t>(-1.f);
    };
    c.still = c.linear && sameBits(x, y) && unit(x.w) && unit(x.x) && unit(x.y) && unit(x.z);
    c.keys = keys;
    c.pair = pair;
    c.valid = true;
  }
  if (c.still && a >= 0.f && a <= 1.f) return x;
  const glm::quat z = c.flip ? -y : y;
  if (c.linear)
    return glm::quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a),
                     glm::mix(x.z, z.z, a));
  const float* sines = recent.sinesOf(c.angle, a);
  return (sines[0] * x + sines[1] * z) / c.sinAngle;
}

namespace {

SceneObject* findByName(const SceneObject& o, const std::string& name) {
  for (auto& ch : o.children()) {
    if (ch->name == name) return ch.get();
    if (auto* hit = findByName(*ch, name)) return hit;
  }
  return nullptr;
}

bool isBelow(const SceneObject& o, const SceneObject& root) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &root) return true;
  return false;
}

}  // namespace

TAXI_DESCRIBE(Animator) {
  d.custom(jsonField(
      "states", "array of states",
      [](Animator& a, const json& v) { a.states = animStatesFromJson(v); },
      [](const Animator& a) {
        json names = json::array();
        for (auto& s : a.states) names.push_back(s.name);
        return names;
      },
      [](const json& v) { animStatesFromJson(v); }));
  d.custom(jsonField(
      "transitions", "array of transitions",
      [](Animator& a, const json& v) { a.transitions = animTransitionsFromJson(v); },
      [](const Animator& a) { return json(a.transitions.size()); },
      [](const json& v) { animTransitionsFromJson(v); }));
  d.field("entry", &Animator::entry);
  d.enumField("culling", &Animator::culling,
              {{"always", AnimCulling::always}, {"parts", AnimCulling::parts}});
  d.field("farDepth", &Animator::farDepth);
  d.field("farEvery", &Animator::farEvery);
  d.op("play", &Animator::play);
  d.op("setTrigger", &Animator::setTrigger);
  d.op("resetTrigger", &Animator::resetTrigger);
}

// ---------------------------------------------------------------- parameters

void Animator::play(std::string state) {
  const int i = findState(state);
  if (i < 0) {
    object().engine().logError("[anim] '" + object().path() + "': no state '" + state + "'");
    return;
  }
  enter(i);
}

void Animator::setBool(const std::string& name, bool value) {
  bools_[name] = value;
  quiet_ = false;
}

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::setTrigger(std::string name) {
  triggers_.insert(std::move(name));
  quiet_ = false;
}
void Animator::resetTrigger(std::string name) {
  triggers_.erase(name);
  quiet_ = false;
}

const std::string& Animator::stateName() const {
  static const std::string none;
  return current_ >= 0 && current_ < int(states.size()) ? states[current_].name : none;
}

void Animator::describe(nlohmann::json& out) const { out["state"] = stateName(); }

// A scene whose transitions name states it does not have still plays; it says so once, here.
void Animator::onCreate() {
  auto warn = [&](const std::string& what) {
    object().engine().logError("[anim] '" + object().path() + "': " + what);
  };
  if (!entry.empty() && findState(entry) < 0) warn("no entry state '" + entry + "'");
  for (auto& t : transitions) {
    if (findState(t.to) < 0) warn("a transition goes to an unknown state '" + t.to + "'");
    if (!t.from.empty() && t.from != "*" && findState(t.from) < 0)
      warn("a transition comes from an unknown state '" + t.from + "'");
  }
}

// Off, the pose stays as it is: as it would be without culling.
void Animator::onDisable() { catchUpParts(); }

// ---------------------------------------------------------------- playing

int Animator::findState(const std::string& name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

SceneObject* Animator::resolve(const std::string& target) const {
  if (target.empty()) return &object();
  if (target[0] == '*') return findByName(object(), target.substr(1));
  return object().find(target);
}

Animator::Pose Animator::restPose(SceneObject& o) {
  for (auto& [w, pose] : rest_)
    if (w.lock().get() == &o) return pose;
  const Transform& x = o.transform();
  Pose p{x.localPosition(), x.localRotation(), x.localScale()};
  rest_.emplace_back(o.shared_from_this(), p);
  return p;
}

void Animator::enter(int state) {
  // What the new state takes from the parts (their entry pose, a rest pose seen for the first
  // time), it takes from the pose they would show unculled.
  catchUpParts();
  current_ = state;
  quiet_ = false;
  time_ = blendTime_ = 0.f;
  ended_ = settled_ = false;
  live_.clear();
  ownTracks_.clear();
  partTracks_.clear();
  movesParts_ = false;
  const AnimState& s = states[state];
  for (auto& track : s.tracks) {
    LiveTrack lt;
    if (SceneObject* o = resolve(track.target)) {
      const Transform& x = o->transform();
      lt.target = o->shared_from_this();
      lt.length = track.length();
      lt.part = isBelow(*o, object());
      movesParts_ = movesParts_ || lt.part;
      lt.entry = Pose{x.localPosition(), x.localRotation(), x.localScale()};
      lt.rest = restPose(*o);
      lt.ordered =
          inTimeOrder(track.position) && inTimeOrder(track.rotation) && inTimeOrder(track.scale);
      lt.rotationAtPosition = sameTimes(track.position, track.rotation);
    } else if (!track.optional && warned_.insert(s.name + "/" + track.target).second) {
      object().engine().logError("[anim] '" + object().path() + "': state '" + s.name +
                                 "' moves '" + track.target + "', which is not there");
    }
    (lt.part ? partTracks_ : ownTracks_).push_back(live_.size());
    live_.push_back(std::move(lt));
  }
}

const std::vector<Animator::ResolvedTransition>& Animator::resolvedTransitions() {
  if (resolvedCurrent()) return resolved_;
  resolved_.assign(transitions.size(), {});
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const AnimTransition& t = transitions[i];
    ResolvedTransition& r = resolved_[i];
    r.to = findState(t.to);
    // A node of the map stays where it is: the place is looked up here, not every frame.
    if (!t.boolName.empty()) r.value = &bools_[t.boolName];
    const bool any = t.from.empty() || t.from == "*";
    r.from.resize(states.size());
    for (std::size_t s = 0; s < states.size(); ++s) r.from[s] = any || states[s].name == t.from;
  }
  resolvedStates_ = states.data();
  resolvedTransitions_ = transitions.data();
  resolvedSizes_[0] = states.size();
  resolvedSizes_[1] = transitions.size();
  return resolved_;
}

bool Animator::takeTransition() {
  const auto& resolved = resolvedTransitions();
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const AnimTransition& t = transitions[i];
    const ResolvedTransition& r = resolved[i];
    if (!r.from[static_cast<std::size_t>(current_)]) continue;
    const int to = r.to;
    if (to < 0) continue;
    bool go = false;
    if (!t.trigger.empty())
      go = !triggers_.empty() &&
           triggers_.count(t.trigger) > 0;  // may restart its own state: "Dead" twice falls twice
    else if (!t.boolName.empty())
      go = to != current_ && *r.value == t.boolValue;
    else if (t.afterEnd)
      go = ended_;
    if (!go) continue;
    if (!t.trigger.empty()) triggers_.erase(t.trigger);
    enter(to);
    return true;
  }
  quiet_ = true;
  quietEnded_ = ended_;
  return false;
}

void Animator::advance(const Time& time) {
  const float dt = static_cast<float>(time.deltaTime);
  if (dt <= 0.f || states.empty()) {  // frozen game time freezes the pose too
    if (partsBehind_) waitForView();  // but the camera may turn to the parts
    return;
  }
  if (current_ < 0 || current_ >= int(states.size())) enter(std::max(0, findState(entry)));
  if (!quiet_ || quietEnded_ != ended_ || !resolvedCurrent()) takeTransition();
  const AnimState& s = states[current_];
  time_ += dt * s.speed;
  blendTime_ += dt;
  ended_ = !s.loop && time_ >= s.length;
  if (settled_) {
    if (partsBehind_) waitForView();
    return;
  }
  if (culling == AnimCulling::parts && movesParts_) {
    write(true, false);
    partsBehind_ = true;
    waitForView();
  } else {
    write(true, true);
    partsBehind_ = false;
  }
  // A finished state has said its last word; from here on scripts may move the parts freely.
  if (ended_ && blendWeight(s) >= 1.f) settled_ = true;
}

float Animator::blendWeight(const AnimState& s) const {
  return s.blendIn > 0.f ? std::min(1.f, blendTime_ / s.blendIn) : 1.f;
}

void Animator::catchUpParts() {
  if (!partsBehind_) return;
  partsBehind_ = false;
  if (current_ >= 0 && current_ < int(states.size())) write(false, true);
}

void Animator::seen(const Frustum* view) {
  if (!partsBehind_) return;
  // A settled state writes nothing more, so its last pose goes out now, seen or not.
  if (settled_ || !view) return catchUpParts();
  if (farDepth > 0.f && farEvery > 1) {
    // The depth in front of the camera: from the view's near plane (planes[4]).
    const glm::vec4& n = view->planes[4];
    const glm::vec3 at = object().transform().position();
    const float depth = (glm::dot(glm::vec3(n), at) + n.w) / std::max(view->lengths[4], 1e-6f);
    if (depth > farDepth) {
      if (!farPhased_) {
        farPhased_ = true;
        farLooks_ = static_cast<uint32_t>(std::abs(at.x * 3.f + at.z * 5.f));
      }
      // Twice farDepth away, twice as seldom again, and three times from three times as far: a
      // walk's swing there is a pixel or two.
      const auto tier = static_cast<uint32_t>(std::clamp(depth / farDepth, 1.f, 3.f));
      if (farLooks_++ % (static_cast<uint32_t>(farEvery) * tier) != 0) return;
    }
  }
  if (partsMayBeSeen(*view)) catchUpParts();
}

void Animator::write(bool own, bool parts) {
  // A crowd's rigs have no tracks of their own object: each frame asks for those, and the time
  // and blend sums below are wasted on nothing to write.
  if ((!own || ownTracks_.empty()) && (!parts || partTracks_.empty())) return;
  const AnimState& s = states[current_];
  const float stateT =
      s.loop ? (s.length > 0.f ? wrapPeriod(time_, s.length) : 0.f) : std::min(time_, s.length);
  // The blend weight; once the state has faded in (w = 1), the keys' pose is the pose.
  const float w = blendWeight(s);
  Recent recent;
  // `kept`: start each key search at last frame's pair, and let a channel whose keys fall at the
  // position's times take the position's pair. That pays for the object's own long walks; the
  // parts' short cycles are searched as fast as that is checked, and take the plain way.
  auto writeTrack = [&](std::size_t i, auto kept) {
    if (i >= s.tracks.size()) return;
    LiveTrack& lt = live_[i];
    SceneObject* o = lt.target.live();
    if (!o) return;
    const AnimTrack& track = s.tracks[i];
    const float t = track.repeat && lt.length > 0.f ? recent.wrap(stateT, lt.length) : stateT;
    // Straight time is a clamp, here; the other eases go through what the tracks share.
    auto eased = [&recent, e = track.ease](float u) {
      return e == Ease::linear ? std::clamp(u, 0.f, 1.f) : recent.easeOf(e, u);
    };
    Transform& x = o->transform();
    const Pose& base = track.relative == AnimRelative::rest ? lt.rest : lt.entry;
    const bool relative = track.relative != AnimRelative::none;
    // A channel of one key, blended in, holds one value for the whole state: worked out once,
    // then only put back should something else have moved the part.
    const bool holds = w >= 1.f && !track.fromCurrent;
    auto at = [&](const auto& keys, int channel) {
      if constexpr (kept)
        if (lt.ordered) return locateFrom(keys, t, eased, lt.keyAt[channel]);
      return locate(keys, t, eased);
    };
    KeyAt positionAt{0, 0.f};
    bool positionAtKept = false;
    if (!track.position.empty()) {
      if (lt.held.position) {
        if (!sameBits(x.localPosition(), lt.held.pose.position))
          x.setLocalPosition(lt.held.pose.position);
      } else {
        positionAt = at(track.position, 0);
        positionAtKept = true;
        glm::vec3 v = sampleVecAt(track.position, positionAt,
                                  track.fromCurrent ? &lt.entry.position : nullptr);
        if (relative) v += base.position;
        if (w < 1.f) v = mixVec(lt.entry.position, v, w);
        x.setLocalPosition(v);
        if (holds && track.position.size() == 1) {
          lt.held.position = true;
          lt.held.pose.position = v;
        }
      }
    }
    if (!track.rotation.empty()) {
      if (lt.held.rotation) {
        if (!sameBits(x.localRotation(), lt.held.pose.rotation))
          x.setLocalRotation(lt.held.pose.rotation);
      } else {
        const auto& keys = track.rotation;
        const glm::quat* first = track.fromCurrent ? &lt.entry.rotation : nullptr;
        const KeyAt k = kept && positionAtKept && lt.rotationAtPosition ? positionAt : at(keys, 1);
        glm::quat q;
        if (k.i == 0)
          q = keyValue(keys, 0, first);
        else if (k.i == keys.size())
          q = keyValue(keys, keys.size() - 1, first);
        else
          q = slerpKept(keyValue(keys, k.i - 1, first), keyValue(keys, k.i, first), k.u, lt.slerp,
                        keys.data(), k.i, recent);
        bool known = false;
        if constexpr (kept) {
          // Walking straight on, the keys give the very same rotation frame after frame.
          if (w >= 1.f && lt.turnKept && sameBits(q, lt.turnIn)) {
            q = lt.turnOut;
            known = true;
          } else if (w >= 1.f) {
            lt.turnKept = true;
            lt.turnIn = q;
          }
        }
        if (!known) {
          if (relative) q = base.rotation * q;
          q = glm::normalize(w >= 1.f ? q : mixRot(lt.entry.rotation, q, w));
          if constexpr (kept)
            if (w >= 1.f) lt.turnOut = q;
        }
        x.setLocalRotation(q);
        if (holds && keys.size() == 1) {
          lt.held.rotation = true;
          lt.held.pose.rotation = q;
        }
      }
    }
    if (!track.scale.empty()) {
      if (lt.held.scale) {
        if (!sameBits(x.localScale(), lt.held.pose.scale)) x.setLocalScale(lt.held.pose.scale);
      } else {
        glm::vec3 v = sampleVecAt(track.scale, at(track.scale, 2),
                                  track.fromCurrent ? &lt.entry.scale : nullptr);
        if (relative) v *= base.scale;
        if (w < 1.f) v = mixVec(lt.entry.scale, v, w);
        x.setLocalScale(v);
        if (holds && track.scale.size() == 1) {
          lt.held.scale = true;
          lt.held.pose.scale = v;
        }
      }
    }
  };
  if (own)
    for (std::size_t i : ownTracks_) writeTrack(i, std::true_type{});
  if (parts)
    for (std::size_t i : partTracks_) writeTrack(i, std::false_type{});
}

// ---------------------------------------------------------------- what the camera may see

namespace {

float maxAbs(const glm::vec3& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// The most a matrix's linear part can stretch a distance (its largest singular value), from
// above: the square root of the largest row sum of its columns' Gram matrix. For a rotation and
// scale (columns at right angles) that is the largest column, as the renderer takes it.
float stretch(const glm::mat4& m) {
  const glm::vec3 a(m[0]), b(m[1]), c(m[2]);
  const float ab = std::fabs(glm::dot(a, b)), ac = std::fabs(glm::dot(a, c)),
              bc = std::fabs(glm::dot(b, c));
  return std::sqrt(
      std::max({glm::dot(a, a) + ab + ac, glm::dot(b, b) + ab + bc, glm::dot(c, c) + ac + bc}));
}

// A renderer's mesh bounds, as the renderer culls it: the centre of its box and half its diagonal
// (before the object's scale). False for a custom mesh without vertices (nothing drawn).
bool meshSphere(const MeshRenderer& r, glm::vec3& centre, float& radius) {
  glm::vec3 lo, hi;
  if (r.mesh == MeshKind::custom) {
    const auto& v = r.vertices.items();
    if (v.empty()) return false;
    lo = hi = v.front();
    for (const glm::vec3& p : v) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  } else {
    const MeshData& m = r.builtin();
    lo = m.boundsMin;
    hi = m.boundsMax;
  }
  centre = (lo + hi) * 0.5f;
  radius = glm::length(hi - lo) * 0.5f;
  return true;
}

}  // namespace

bool Animator::partsMayBeSeen(const Frustum& view) {
  if (bounds_.tree != object().engine().treeVersion() || bounds_.states != states.data() ||
      bounds_.stateCount != states.size())
    measureParts();
  if (!bounds_.cullable) return true;
  if (!bounds_.drawn) return false;
  // The object's world matrix: made anew when the root motion moved it, and then kept for the
  // physics, which reads it for the collider before the next frame's steps.
  const glm::mat4 world = transform().worldMatrix();
  const glm::vec3 centre(world * glm::vec4(bounds_.centre, 1.f));
  // Walking turns and scales nothing most frames: the stretch is worked out again only when the
  // matrix's linear part is not the one it was worked out for.
  if (!stretchKept_ || std::memcmp(&stretchOf_[0], &world[0], sizeof(glm::vec3)) != 0 ||
      std::memcmp(&stretchOf_[1], &world[1], sizeof(glm::vec3)) != 0 ||
      std::memcmp(&stretchOf_[2], &world[2], sizeof(glm::vec3)) != 0) {
    stretchKept_ = true;
    for (int c = 0; c < 3; ++c) stretchOf_[c] = glm::vec3(world[c]);
    stretch_ = stretch(world);
  }
  const float stretched = stretch_ * bounds_.radius;
  // A centimetre and a little more for the rounding of the two ways the centres are worked out.
  if (!bounds_.shadows) return view.sphereVisible(centre, stretched * 1.0001f + 0.01f);
  // The blobs lie within the sphere, grown by their reach up, and dragged straight down by their
  // reach down (see BlobShadows.h): a capsule, wholly outside a plane when both of its ends are.
  const float radius = (stretched + kShadowReachUp) * 1.0001f + 0.01f;
  const glm::vec3 low(centre.x, centre.y - kShadowReachDown, centre.z);
  for (std::size_t i = 0; i < view.planes.size(); ++i) {
    const glm::vec3 n(view.planes[i]);
    const float outside = -radius * view.lengths[i];
    if (glm::dot(n, centre) + view.planes[i].w < outside &&
        glm::dot(n, low) + view.planes[i].w < outside)
      return false;
  }
  return true;
}

namespace {

// A sphere in some object's frame; a negative radius holds nothing.
struct Sphere {
  glm::vec3 centre{0.f};
  float radius = -1.f;
};

// A sphere that holds all of `parts`: about the middle of their boxes.
Sphere enclose(const std::vector<Sphere>& parts) {
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Sphere& p : parts) {
    lo = glm::min(lo, p.centre - p.radius);
    hi = glm::max(hi, p.centre + p.radius);
  }
  Sphere out;
  if (parts.empty()) return out;
  out.centre = (lo + hi) * 0.5f;
  out.radius = 0.f;
  for (const Sphere& p : parts)
    out.radius = std::max(out.radius, glm::length(p.centre - out.centre) + p.radius);
  return out;
}

}  // namespace

// The sphere in the object's own frame that holds every renderer's culling sphere below the
// object and every blob shadow they cast, whatever the tracks of any state do to the parts. It is
// made from the bottom of the tree up: a part's own renderers and its children's spheres, taken
// into its parent's frame as they stand when no track moves the part; a part that a track turns
// or scales may point its sphere any way about its origin; a part that a track shifts takes its
// sphere as far as the keys (eased, from its rest pose where relative) can shift its origin.
void Animator::measureParts() {
  const SceneObject& self = object();
  PartBounds b;
  b.tree = self.engine().treeVersion();
  b.states = states.data();
  b.stateCount = states.size();
  b.cullable = true;

  // What the tracks of all the states do to each part.
  struct Motion {
    const SceneObject* part = nullptr;
    bool turns = false;
    float scale = -1.f;  // the largest scale factor the keys can give; -1: none scale it
    std::vector<std::pair<const AnimTrack*, Pose>> shifts;  // position tracks and rest poses
  };
  std::vector<Motion> motions;
  auto restOf = [&](SceneObject& o) {
    for (auto& [w, pose] : rest_)
      if (w.lock().get() == &o) return pose;
    const Transform& x = o.transform();
    return Pose{x.localPosition(), x.localRotation(), x.localScale()};
  };
  for (const AnimState& s : states)
    for (const AnimTrack& track : s.tracks) {
      SceneObject* o = resolve(track.target);
      if (!o || !isBelow(*o, self)) continue;
      // Keys that start from wherever a state found the part have no bound.
      if ((track.fromCurrent || track.relative == AnimRelative::entry) &&
          !(track.position.empty() && track.scale.empty()))
        b.cullable = false;
      Motion* m = nullptr;
      for (auto& x : motions)
        if (x.part == o) m = &x;
      if (!m) {
        m = &motions.emplace_back();
        m->part = o;
      }
      const Pose rest = restOf(*o);
      m->turns = m->turns || !track.rotation.empty();
      if (!track.scale.empty()) {
        float k = 0.f;
        for (auto& key : track.scale) k = std::max(k, maxAbs(key.value));
        const bool relative = track.relative == AnimRelative::rest;
        m->scale =
            std::max(m->scale, easeSpread(track.ease) * k * (relative ? maxAbs(rest.scale) : 1.f));
      }
      if (!track.position.empty()) m->shifts.emplace_back(&track, rest);
    }

  bool shadows = false;
  std::function<Sphere(const SceneObject&)> measure = [&](const SceneObject& o) {
    std::vector<Sphere> parts;
    for (auto& c : o.components()) {
      if (c.get() == &o.transform()) continue;
      const auto* r = dynamic_cast<const MeshRenderer*>(c.get());
      if (!r) {
        // Anything else below moves with the parts (a collider, a camera): they are not only seen.
        if (&o != &self) b.cullable = false;
        continue;
      }
      Sphere mesh;
      if (!meshSphere(*r, mesh.centre, mesh.radius)) continue;
      if (r->castShadow) {
        mesh.radius *= kShadowReachPerRadius;
        shadows = true;
      }
      parts.push_back(mesh);
    }
    for (auto& ch : o.children()) {
      const Sphere inner = measure(*ch);
      if (inner.radius < 0.f) continue;
      const Transform& x = ch->transform();
      const glm::mat4 m = x.localMatrix();
      const Motion* motion = nullptr;
      for (auto& mo : motions)
        if (mo.part == ch.get()) motion = &mo;
      // How far the keys can take the part's origin from where it is now.
      float shift = 0.f;
      if (motion)
        for (auto& [track, rest] : motion->shifts) {
          const float spread = easeSpread(track->ease);
          float k = 0.f;
          if (track->relative == AnimRelative::rest) {
            for (auto& key : track->position) k = std::max(k, glm::length(key.value));
            shift = std::max(shift, glm::length(rest.position - x.localPosition()) + spread * k);
          } else {
            for (auto& key : track->position)
              k = std::max(k, glm::length(key.value - x.localPosition()));
            shift = std::max(shift, spread * k);
          }
        }
      Sphere out;
      if (motion && (motion->turns || motion->scale >= 0.f)) {
        const float scale = std::max(maxAbs(x.localScale()), motion->scale);
        out.centre = x.localPosition();
        out.radius = shift + scale * (glm::length(inner.centre) + inner.radius);
      } else {
        out.centre = glm::vec3(m * glm::vec4(inner.centre, 1.f));
        out.radius = shift + stretch(m) * inner.radius;
      }
      parts.push_back(out);
    }
    return enclose(parts);
  };
  const Sphere all = measure(self);
  b.drawn = all.radius >= 0.f;
  b.centre = all.centre;
  b.radius = std::max(all.radius, 0.f);
  b.shadows = shadows;
  bounds_ = b;
}

}  // namespace engine
