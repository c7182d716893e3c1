#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "engine/anim/Wrap.h"
#include "engine/core/Engine.h"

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

// The value of one channel at time t: the keys' values eased between each pair, held before the
// first key and after the last. `first` stands in for the first key's value (fromCurrent).
template <class T, class Mix>
T sample(const std::vector<AnimKey<T>>& keys, float t, Ease e, const T* first, Mix mix) {
  auto value = [&](std::size_t i) { return i == 0 && first ? *first : keys[i].value; };
  if (t <= keys.front().t) return value(0);
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].t) {
      const float u = (t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t);
      return mix(value(i - 1), value(i), ease(e, u));
    }
  return value(keys.size() - 1);
}

glm::vec3 mixVec(const glm::vec3& a, const glm::vec3& b, float u) { return a * (1.f - u) + b * u; }
glm::quat mixRot(const glm::quat& a, const glm::quat& b, float u) { return glm::slerp(a, b, u); }

bool sameBits(const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// glm::slerp step for step (so the same rotation to the last bit), but with the acos and the sine
// of the keys' angle taken from `c` when `c` was worked out for these very two rotations.
glm::quat Animator::slerpKept(const glm::quat& x, const glm::quat& y, float a, SlerpAngle& c) {
  if (!c.valid || !sameBits(c.from, x) || !sameBits(c.to, y)) {
    float cosTheta = glm::dot(x, y);
    c.flip = cosTheta < 0.f;
    if (c.flip) cosTheta = -cosTheta;
    c.linear = cosTheta > 1.f - glm::epsilon<float>();
    if (!c.linear) {
      c.angle = std::acos(cosTheta);
      c.sinAngle = std::sin(c.angle);
    }
    c.from = x;
    c.to = y;
    c.valid = true;
  }
  const glm::quat z = c.flip ? -y : y;
  if (c.linear)
    return glm::quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a),
                     glm::mix(x.z, z.z, a));
  return (std::sin((1.f - a) * c.angle) * x + std::sin(a * c.angle) * z) / c.sinAngle;
}

namespace {

SceneObject* findByName(const SceneObject& o, const std::string& name) {
  for (auto& ch : o.children()) {
    if (ch->name == name) return ch.get();
    if (auto* hit = findByName(*ch, name)) return hit;
  }
  return nullptr;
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

void Animator::setBool(const std::string& name, bool value) { bools_[name] = value; }

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::setTrigger(std::string name) { triggers_.insert(std::move(name)); }
void Animator::resetTrigger(std::string name) { triggers_.erase(name); }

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
  current_ = state;
  time_ = blendTime_ = 0.f;
  ended_ = settled_ = false;
  live_.clear();
  const AnimState& s = states[state];
  for (auto& track : s.tracks) {
    LiveTrack lt;
    if (SceneObject* o = resolve(track.target)) {
      const Transform& x = o->transform();
      lt.target = o->shared_from_this();
      lt.entry = Pose{x.localPosition(), x.localRotation(), x.localScale()};
      lt.rest = restPose(*o);
    } else if (!track.optional && warned_.insert(s.name + "/" + track.target).second) {
      object().engine().logError("[anim] '" + object().path() + "': state '" + s.name +
                                 "' moves '" + track.target + "', which is not there");
    }
    live_.push_back(std::move(lt));
  }
}

const std::vector<Animator::ResolvedTransition>& Animator::resolvedTransitions() {
  if (resolvedStates_ == states.data() && resolvedTransitions_ == transitions.data() &&
      resolvedSizes_[0] == states.size() && resolvedSizes_[1] == transitions.size())
    return resolved_;
  resolved_.assign(transitions.size(), {});
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const AnimTransition& t = transitions[i];
    ResolvedTransition& r = resolved_[i];
    r.to = findState(t.to);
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
      go = to != current_ && getBool(t.boolName) == t.boolValue;
    else if (t.afterEnd)
      go = ended_;
    if (!go) continue;
    if (!t.trigger.empty()) triggers_.erase(t.trigger);
    enter(to);
    return true;
  }
  return false;
}

void Animator::advance(const Time& time) {
  const float dt = static_cast<float>(time.deltaTime);
  if (dt <= 0.f || states.empty()) return;  // frozen game time freezes the pose too
  if (current_ < 0 || current_ >= int(states.size())) enter(std::max(0, findState(entry)));
  takeTransition();
  const AnimState& s = states[current_];
  time_ += dt * s.speed;
  blendTime_ += dt;
  ended_ = !s.loop && time_ >= s.length;
  apply();
}

void Animator::apply() {
  if (settled_) return;
  const AnimState& s = states[current_];
  const float stateT =
      s.loop ? (s.length > 0.f ? wrapPeriod(time_, s.length) : 0.f) : std::min(time_, s.length);
  // The blend weight; once the state has faded in (w = 1), the keys' pose is the pose.
  const float w = s.blendIn > 0.f ? std::min(1.f, blendTime_ / s.blendIn) : 1.f;
  for (std::size_t i = 0; i < s.tracks.size() && i < live_.size(); ++i) {
    const AnimTrack& track = s.tracks[i];
    LiveTrack& lt = live_[i];
    SceneObject* o = lt.target.live();
    if (!o) continue;
    const float len = track.length();
    const float t = track.repeat && len > 0.f ? wrapPeriod(stateT, len) : stateT;
    Transform& x = o->transform();
    const Pose& base = track.relative == AnimRelative::rest ? lt.rest : lt.entry;
    const bool relative = track.relative != AnimRelative::none;
    if (!track.position.empty()) {
      glm::vec3 v = sample(track.position, t, track.ease,
                           track.fromCurrent ? &lt.entry.position : nullptr, mixVec);
      if (relative) v += base.position;
      x.setLocalPosition(w >= 1.f ? v : mixVec(lt.entry.position, v, w));
    }
    if (!track.rotation.empty()) {
      auto keyMix = [&lt](const glm::quat& a, const glm::quat& b, float u) {
        return slerpKept(a, b, u, lt.slerp);
      };
      glm::quat q = sample(track.rotation, t, track.ease,
                           track.fromCurrent ? &lt.entry.rotation : nullptr, keyMix);
      if (relative) q = base.rotation * q;
      x.setLocalRotation(glm::normalize(w >= 1.f ? q : mixRot(lt.entry.rotation, q, w)));
    }
    if (!track.scale.empty()) {
      glm::vec3 v =
          sample(track.scale, t, track.ease, track.fromCurrent ? &lt.entry.scale : nullptr, mixVec);
      if (relative) v *= base.scale;
      x.setLocalScale(w >= 1.f ? v : mixVec(lt.entry.scale, v, w));
    }
  }
  // A finished state has said its last word; from here on scripts may move the parts freely.
  if (ended_ && w >= 1.f) settled_ = true;
}

}  // namespace engine
