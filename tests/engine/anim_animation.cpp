// Animators (states, parameters, triggers, presets, keyframes) and tweens (restart, easing,
// colour and alpha), advanced by the AnimationSystem in game time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <tuple>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/anim/Wrap.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Type.h"
#include "engine/input/Input.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/Widgets.h"

namespace {

using engine::Animator;
using engine::Ease;
using engine::Transform;
using engine::Tween;
using nlohmann::json;

struct Anim : ::testing::Test {
  Anim() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine.addModule(&animation);
  }
  void load(json objects) {
    engine.replaceScene(
        engine::parseScene({{"scene", "Anim"}, {"objects", objects}}, "mem/anim.json"));
  }
  engine::SceneObject& at(const std::string& path) {
    auto* o = engine.find(path);
    if (!o) throw std::runtime_error("no " + path);
    return *o;
  }
  Animator& animator(const std::string& path) { return *at(path).getComponent<Animator>(); }
  Tween& tween(const std::string& path) { return *at(path).getComponent<Tween>(); }
  void frames(int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }
  glm::vec3 pos(const std::string& path) { return at(path).transform().localPosition(); }
  // Local Euler angles folded into -180..180, to compare with what the data says.
  glm::vec3 euler(const std::string& path) {
    glm::vec3 e = Transform::toEuler(at(path).transform().localRotation());
    for (int i = 0; i < 3; ++i)
      if (e[i] > 180.f) e[i] -= 360.f;
    return e;
  }

  engine::ControlledPlatform platform;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr, nullptr}};
  engine::AnimationSystem animation{engine};
};

void expectNear(glm::vec3 got, glm::vec3 want, const char* what, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

// A person rig as the presets expect it: legs beside the body, arms on the body, each with a rest
// pose of its own so that "relative to rest" is visible.
json person(json animatorFields, bool enabled = true) {
  auto part = [](const char* name, json children = json::array()) {
    return json{{"name", name},
                {"transform", {{"position", {0, 1, 0}}, {"rotation", {0, 10, 0}}}},
                {"children", children}};
  };
  return {
      {"name", "Person"},
      {"transform", {{"rotation", {0, 90, 0}}}},
      {"components", {{{"type", "Animator"}, {"enabled", enabled}, {"fields", animatorFields}}}},
      {"children",
       {part("LeftLeg"), part("RightLeg"),
        part("Body", {part("LeftArm"), part("RightArm"), part("Head")})}}};
}

const json personStates = {
    {"entry", "Idle"},
    {"states",
     {{{"name", "Idle"}, {"preset", "idle"}, {"blendIn", 0}},
      {{"name", "Walk"}, {"preset", "walk"}, {"period", 0.8}, {"blendIn", 0}},
      {{"name", "Fall"}, {"preset", "fall"}, {"duration", 0.4}},
      {{"name", "Wave"},
       {"tracks",
        {{{"target", "Body/RightArm"},
          {"keys", {{{"t", 0}, {"scale", {1, 1, 1}}}, {{"t", 0.25}, {"scale", {2, 2, 2}}}}}}}}}}},
    {"transitions",
     {{{"to", "Fall"}, {"trigger", "Dead"}},
      {{"from", "Idle"}, {"to", "Walk"}, {"bool", "Walk"}, {"value", true}},
      {{"from", "Walk"}, {"to", "Idle"}, {"bool", "Walk"}, {"value", false}},
      {{"from", "Wave"}, {"to", "Idle"}, {"afterEnd", true}}}}};

TEST_F(Anim, ParametersTriggersAndTheEndOfAStatePickTheNextState) {
  load({person(personStates)});
  auto& a = animator("Person");
  frames(1);
  EXPECT_EQ(a.stateName(), "Idle");

  a.setBool("Walk", true);
  frames(1);
  EXPECT_EQ(a.stateName(), "Walk");
  frames(3);
  EXPECT_EQ(a.stateName(), "Walk") << "a bool keeps its state; it is not re-entered every frame";
  EXPECT_NEAR(a.stateTime(), 0.4f, 1e-4);
  a.setBool("Walk", false);
  frames(1);
  EXPECT_EQ(a.stateName(), "Idle");

  a.play("Wave");
  frames(2);
  EXPECT_EQ(a.stateName(), "Wave");
  frames(2);
  EXPECT_EQ(a.stateName(), "Idle") << "played to its end, then on to the next";

  // A trigger set while the animator is off waits for it; it is used up by its transition.
  a.setEnabled(false);
  a.setTrigger("Dead");
  frames(2);
  EXPECT_EQ(a.stateName(), "Idle");
  a.setEnabled(true);
  frames(1);
  EXPECT_EQ(a.stateName(), "Fall");
  frames(10);
  EXPECT_EQ(a.stateName(), "Fall");
  EXPECT_NEAR(a.stateTime(), 1.1f, 1e-4) << "entered once, not again at every frame";

  a.play("Nowhere");
  EXPECT_EQ(a.stateName(), "Fall");
  auto log = platform.logLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[anim]"), std::string::npos) << log[0];
}

// A state that no transition takes out of frame after frame still leaves the moment something
// they read changes: a parameter set (or set back), a trigger, the state's end, or transitions
// given anew.
TEST_F(Anim, AQuietStateStillLeavesOnWhateverChanges) {
  load({person(personStates)});
  auto& a = animator("Person");
  frames(5);
  a.setBool("Walk", true);
  a.setBool("Walk", false);  // set back before a frame looks: nothing to take
  frames(5);
  EXPECT_EQ(a.stateName(), "Idle");
  a.setBool("Walk", true);
  frames(1);
  EXPECT_EQ(a.stateName(), "Walk");
  frames(5);
  a.setTrigger("Dead");
  frames(1);
  EXPECT_EQ(a.stateName(), "Fall");

  // Wave ends after 0.25 s; quiet until then, it goes on the first frame after its end.
  a.setBool("Walk", false);
  a.play("Wave");
  frames(2);
  EXPECT_EQ(a.stateName(), "Wave");
  frames(2);
  EXPECT_EQ(a.stateName(), "Idle");

  // New transitions are looked at at once, with no parameter changed.
  frames(5);
  engine::AnimTransition back;
  back.from = "Idle";
  back.to = "Walk";
  back.boolName = "Walk";
  back.boolValue = false;
  a.transitions.push_back(back);
  frames(1);
  EXPECT_EQ(a.stateName(), "Walk");
}

TEST_F(Anim, NothingAdvancesWhileDisabledOrWhileGameTimeIsFrozen) {
  load({person(personStates)});
  auto& a = animator("Person");
  a.setBool("Walk", true);
  frames(2);
  const glm::vec3 leg = euler("Person/LeftLeg");
  const float t = a.stateTime();

  a.setEnabled(false);
  frames(3);
  EXPECT_EQ(a.stateTime(), t);
  expectNear(euler("Person/LeftLeg"), leg, "disabled: the pose stays");
  a.setEnabled(true);
  engine.setTimeScale(0);
  frames(3);
  EXPECT_EQ(a.stateTime(), t);
  expectNear(euler("Person/LeftLeg"), leg, "frozen: the pose stays");
  engine.setTimeScale(1);
  frames(1);
  EXPECT_NEAR(a.stateTime(), t + 0.1f, 1e-4);
}

TEST_F(Anim, PresetsMoveTheRigFromItsRestPose) {
  load({person(personStates)});
  auto& a = animator("Person");
  const glm::vec3 rest{0, 10, 0};
  a.setBool("Walk", true);
  frames(1);  // enters Walk at once: 0.1 s into a 0.8 s cycle
  a.play("Walk");
  frames(2);  // 0.2 s: a quarter cycle, the legs pass under the hips, the body at its highest
  expectNear(euler("Person/LeftLeg"), rest, "left leg mid-swing");
  expectNear(pos("Person/Body"), {0, 1.04f, 0}, "bob up");
  frames(2);  // 0.4 s: half a cycle, legs at opposite ends, arms against their legs
  const float left = euler("Person/LeftLeg").x, right = euler("Person/RightLeg").x;
  EXPECT_NEAR(left, -30, 0.05);
  EXPECT_NEAR(right, 30, 0.05);
  EXPECT_NEAR(euler("Person/Body/LeftArm").x, 25, 0.05);
  EXPECT_NEAR(euler("Person/Body/RightArm").x, -25, 0.05);
  EXPECT_NEAR(euler("Person/LeftLeg").y, 10, 0.05) << "on top of the rest pose";
  expectNear(pos("Person/Body"), {0, 1, 0}, "bob down");

  a.setBool("Walk", false);
  frames(1);
  expectNear(euler("Person/LeftLeg"), rest, "idle stands the legs straight again");

  // The fall tips the whole figure over its feet from the way it faced.
  a.setTrigger("Dead");
  frames(6);
  const glm::quat want = Transform::fromEuler({0, 90, 0}) * Transform::fromEuler({90, 0, 0});
  EXPECT_NEAR(std::abs(glm::dot(at("Person").transform().localRotation(), want)), 1.f, 1e-4);
  // Once over, it leaves the body to the scripts.
  at("Person").transform().setLocalPosition({5, 0, 0});
  frames(2);
  expectNear(pos("Person"), {5, 0, 0}, "a finished state stops writing");
}

// Standing is not a statue: the arms sway out a little and back, the head looks one way and the
// other (over two breaths); waiting for a taxi, the right arm waves above the head.
TEST_F(Anim, IdleAndHailMoveTheLimbs) {
  json states = personStates;
  states["states"].push_back(
      {{"name", "Hail"}, {"preset", "hail"}, {"period", 0.8}, {"blendIn", 0}});
  load({person(states)});
  frames(15);  // 1.5 s: half an idle period
  EXPECT_NEAR(euler("Person/Body/RightArm").z, 4, 0.05) << "out to the right";
  EXPECT_NEAR(euler("Person/Body/LeftArm").z, -4, 0.05) << "and to the left";
  EXPECT_NEAR(euler("Person/Body/Head").y, 10, 0.05) << "looking ahead on the way across";
  frames(15);  // 3 s
  EXPECT_NEAR(euler("Person/Body/Head").y, 10 - 15, 0.05) << "looking to the left";
  EXPECT_NEAR(euler("Person/Body/RightArm").z, 2, 0.05) << "the arm swung back in";
  expectNear(euler("Person/LeftLeg"), {0, 10, 0}, "the legs stand");

  animator("Person").play("Hail");
  frames(4);  // 0.4 s: half a wave
  EXPECT_NEAR(euler("Person/Body/RightArm").z, 160, 0.05);
  frames(4);
  EXPECT_NEAR(euler("Person/Body/RightArm").z, 140, 0.05);
  expectNear(euler("Person/Body/LeftArm"), {0, 10, 0}, "the other arm hangs");
}

// A pedestrian's stroll: the walk preset's steps inside a state of its own that moves the whole
// figure along the pavement for much longer than one step.
TEST_F(Anim, PresetStepsRepeatInsideALongerState) {
  const json along = {
      {"relative", true},
      {"keys", {{{"t", 0}, {"position", {0, 0, 0}}}, {{"t", 8}, {"position", {0, 0, 8}}}}}};
  json stroll = {{"name", "Stroll"}, {"preset", "walk"}, {"period", 0.8}, {"blendIn", 0}};
  stroll["tracks"] = json::array({along});
  load({person({{"states", json::array({stroll})}})});
  frames(12);  // 1.2 s: half way through the second step
  EXPECT_NEAR(pos("Person").z, 1.2f, 1e-3);
  EXPECT_NEAR(euler("Person/LeftLeg").x, -30, 0.05) << "the legs still swing";
  EXPECT_NEAR(euler("Person/Body/RightArm").x, -25, 0.05);
  frames(2);  // 1.4 s: the body at the top of its bob again
  expectNear(pos("Person/Body"), {0, 1.04f, 0}, "bob up", 2e-3f);
}

// Between two rotation keys the pose is glm's slerp of them to the last bit, whichever pair the
// time is in and however often it changes pair: across a pair the long way round (flipped), a
// pair too close for the sines (mixed straight), and back to the start as the loop wraps.
TEST_F(Anim, RotationKeysSlerpExactlyAsGlmDoesAcrossEveryPair) {
  const float yaws[] = {0.f, 170.f, -170.f, -170.0001f, 0.f};
  const float times[] = {0.f, 0.3f, 0.7f, 0.75f, 1.1f};
  json keys = json::array();
  for (int i = 0; i < 5; ++i) keys.push_back({{"t", times[i]}, {"rotation", {0, yaws[i], 0}}});
  load({{{"name", "Spinner"},
         {"components",
          {{{"type", "Animator"},
            {"fields",
             {{"states",
               {{{"name", "Spin"}, {"loop", true}, {"tracks", {{{"keys", keys}}}}}}}}}}}}}});
  auto& a = animator("Spinner");
  for (int f = 0; f < 60; ++f) {
    frames(1, f % 3 ? 0.05 : 0.031);
    const float t = std::fmod(a.stateTime(), times[4]);
    int i = 0;
    while (i < 3 && t >= times[i + 1]) ++i;
    const float u = (t - times[i]) / (times[i + 1] - times[i]);
    const glm::quat want = glm::normalize(glm::slerp(Transform::fromEuler({0, yaws[i], 0}),
                                                     Transform::fromEuler({0, yaws[i + 1], 0}), u));
    const glm::quat got = at("Spinner").transform().localRotation();
    EXPECT_TRUE(got == want) << "frame " << f << " at " << t << " between keys " << i << " and "
                             << i + 1;
  }
}

// Each part's pose, to the bit, is what the keys give when sampled the plain way, afresh every
// frame: the first key after the time found by walking the keys from the start, glm's slerp, the
// rest or entry pose applied by glm's own product, then normalised, and faded in from the entry
// pose. Tracks here share key times or not, have keys at the same time, turn from a rest that is
// turned or not, repeat, hold at a non-looping state's end, and a state is entered half way.
TEST_F(Anim, EveryPoseIsWhatThePlainSamplingOfTheKeysGives) {
  auto keys = [](std::vector<float> times, auto value) {
    json out = json::array();
    for (std::size_t i = 0; i < times.size(); ++i) out.push_back(value(i, json{{"t", times[i]}}));
    return out;
  };
  auto swing = [](float deg) {
    return [deg](std::size_t i, json k) {
      k["rotation"] = {i % 2 ? -deg : deg, 0, 0};
      return k;
    };
  };
  const json loopTracks = {
      // The walk's kind of limb: no turn at rest, repeating, eased; its bob on its own times.
      {{"target", "A"},
       {"relative", true},
       {"repeat", true},
       {"ease", "inOutSine"},
       {"keys", keys({0, 0.5f, 1}, swing(24))}},
      {{"target", "A2"},
       {"relative", true},
       {"repeat", true},
       {"ease", "inOutSine"},
       {"keys", keys({0, 0.5f, 1}, swing(-24))}},
      {{"target", "A"},
       {"relative", true},
       {"repeat", true},
       {"ease", "inOutSine"},
       {"keys", keys({0, 0.25f, 0.5f, 0.75f, 1},
                     [](std::size_t i, json k) {
                       k["position"] = {0, i % 2 ? 0.04 : 0.0, 0};
                       return k;
                     })}},
      // A turned rest, keys at the same time, the long way round, an ease that overshoots.
      {{"target", "B"},
       {"relative", true},
       {"ease", "outBack"},
       {"keys", keys({0, 0.3f, 0.3f, 0.9f, 1.7f},
                     [](std::size_t i, json k) {
                       const float yaw[] = {0, 170, -170, 20, 0};
                       k["rotation"] = {0, yaw[i], 5 * float(i)};
                       k["position"] = {0.1 * double(i), 0, 0};
                       return k;
                     })}},
      // Absolute keys, all three channels on one set of times.
      {{"target", "C"},
       {"keys", keys({0.2f, 0.6f, 1.1f},
                     [](std::size_t i, json k) {
                       k["rotation"] = {10 * float(i), -7 * float(i), 0};
                       k["position"] = {0, 0, float(i)};
                       k["scale"] = {1 + 0.5 * double(i), 1, 1};
                       return k;
                     })}},
      // The object's own walk, as the pedestrians' root motion.
      {{"target", ""},
       {"relative", true},
       {"keys", keys({0, 0.8f, 0.9f, 1.6f, 1.7f}, [](std::size_t i, json k) {
          const float z[] = {0, 2, 2, 0, 0}, yaw[] = {0, 0, 180, 180, 360};
          k["position"] = {0, 0, z[i]};
          k["rotation"] = {0, yaw[i], 0};
          return k;
        })}}};
  const json enteredTracks = {
      {{"target", "A"}, {"relative", "entry"}, {"keys", keys({0, 0.4f}, swing(40))}},
      {{"target", "B"}, {"ease", "easeInOut"}, {"keys", keys({0, 0.5f}, swing(15))}}};
  auto part = [](const char* name, json transform) {
    return json{{"name", name}, {"transform", transform}};
  };
  load({{{"name", "Rig"},
         {"transform", {{"position", {3, 0, 1}}, {"rotation", {0, 45, 0}}}},
         {"components",
          {{{"type", "Animator"},
            {"fields",
             {{"states",
               {{{"name", "Loop"}, {"loop", true}, {"blendIn", 0}, {"tracks", loopTracks}},
                {{"name", "Entered"}, {"blendIn", 0.3}, {"tracks", enteredTracks}}}}}}}}},
         {"children",
          {part("A", json::object()), part("A2", json::object()),
           part("B", {{"position", {1, 0, 0}}, {"rotation", {0, 30, -10}}}),
           part("C", {{"rotation", {0, 0, 0}}})}}}});
  auto& a = animator("Rig");
  std::map<std::string, std::array<glm::vec3, 2>> restPos, entryPos;  // position, scale
  std::map<std::string, glm::quat> restRot, entryRot;
  auto take = [&](auto& positions, auto& rotations) {
    for (const char* name : {"", "A", "A2", "B", "C"}) {
      const Transform& x =
          name[0] ? at(std::string("Rig/") + name).transform() : at("Rig").transform();
      positions[name] = {x.localPosition(), x.localScale()};
      rotations[name] = x.localRotation();
    }
  };
  take(restPos, restRot);
  take(entryPos, entryRot);

  auto bits = [](const Transform& t) {
    return std::array<float, 10>{t.localPosition().x, t.localPosition().y, t.localPosition().z,
                                 t.localRotation().w, t.localRotation().x, t.localRotation().y,
                                 t.localRotation().z, t.localScale().x,    t.localScale().y,
                                 t.localScale().z};
  };
  for (int f = 0; f < 120; ++f) {
    if (f == 70) {
      take(entryPos, entryRot);
      a.play("Entered");
    }
    frames(1, f % 3 ? 0.05 : 0.033);
    const engine::AnimState& s = a.states[a.stateName() == "Loop" ? 0 : 1];
    const float time = a.stateTime();
    const float stateT = s.loop ? std::fmod(time, s.length) : std::min(time, s.length);
    const float w = s.blendIn > 0 ? std::min(1.f, time / s.blendIn) : 1.f;
    std::map<std::string, std::array<float, 10>> want;
    for (const engine::AnimTrack& track : s.tracks) {
      const float t = track.repeat ? std::fmod(stateT, track.length()) : stateT;
      auto locate = [&](const auto& k) {
        if (t <= k.front().t) return std::pair<std::size_t, float>{0, 0.f};
        for (std::size_t i = 1; i < k.size(); ++i)
          if (t < k[i].t)
            return std::pair{i, engine::ease(track.ease, (t - k[i - 1].t) / (k[i].t - k[i - 1].t))};
        return std::pair<std::size_t, float>{k.size(), 0.f};
      };
      const bool rest = track.relative == engine::AnimRelative::rest;
      const std::string& name = track.target;
      const auto& basePos = rest ? restPos[name] : entryPos[name];
      const glm::quat baseRot = rest ? restRot[name] : entryRot[name];
      const Transform& x = name.empty() ? at("Rig").transform() : at("Rig/" + name).transform();
      auto& out = want.try_emplace(name, bits(x)).first->second;
      if (!track.position.empty()) {
        const auto [i, u] = locate(track.position);
        const auto& k = track.position;
        glm::vec3 v = i == 0          ? k[0].value
                      : i == k.size() ? k.back().value
                                      : k[i - 1].value * (1.f - u) + k[i].value * u;
        if (track.relative != engine::AnimRelative::none) v += basePos[0];
        if (w < 1.f) v = entryPos[name][0] * (1.f - w) + v * w;
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
      }
      if (!track.rotation.empty()) {
        const auto [i, u] = locate(track.rotation);
        const auto& k = track.rotation;
        glm::quat q = i == 0          ? k[0].value
                      : i == k.size() ? k.back().value
                                      : glm::slerp(k[i - 1].value, k[i].value, u);
        if (track.relative != engine::AnimRelative::none) q = baseRot * q;
        q = glm::normalize(w >= 1.f ? q : glm::slerp(entryRot[name], q, w));
        out[3] = q.w, out[4] = q.x, out[5] = q.y, out[6] = q.z;
      }
      if (!track.scale.empty()) {
        const auto [i, u] = locate(track.scale);
        const auto& k = track.scale;
        glm::vec3 v = i == 0          ? k[0].value
                      : i == k.size() ? k.back().value
                                      : k[i - 1].value * (1.f - u) + k[i].value * u;
        if (track.relative != engine::AnimRelative::none) v *= basePos[1];
        if (w < 1.f) v = entryPos[name][1] * (1.f - w) + v * w;
        out[7] = v.x, out[8] = v.y, out[9] = v.z;
      }
    }
    for (auto& [name, pose] : want) {
      const auto got = bits(name.empty() ? at("Rig").transform() : at("Rig/" + name).transform());
      EXPECT_EQ(std::memcmp(got.data(), pose.data(), sizeof got), 0)
          << "frame " << f << ", '" << name << "' at " << stateT;
    }
  }
}

// An animator works out what its tracks share once a pose (the wrapped time, an eased progress,
// the sines of a swing): each part still moves to the bit as it would with a track of its own,
// whatever its neighbours' eases, keys and directions; and a held pose (one key) is put back
// after a script moved the part.
TEST_F(Anim, EveryTrackMovesItsPartAsItWouldAlone) {
  json together = json::array(), alone = json::array(), parts = json::array();
  int n = 0;
  auto add = [&](json track) {
    const std::string part = "P" + std::to_string(n++);
    track["target"] = part;
    together.push_back(track);
    parts.push_back({{"name", part}});
    alone.push_back({{"name", "Alone" + part},
                     {"components",
                      {{{"type", "Animator"},
                        {"fields",
                         {{"states",
                           {{{"name", "S"},
                             {"loop", true},
                             {"length", 2.4},
                             {"tracks", json::array({track})}}}}}}}}},
                     {"children", {{{"name", part}}}}});
  };
  // Side by side, tracks that differ in one thing only: the way round (the same sines), the pace
  // (the same angle, other sines; the same ease, another progress), the size of the swing, and
  // (from one ease to the next) the ease. Every two eases, a cycle of another length.
  int swing = 20, eases = 0;
  for (auto& [name, e] : engine::easeNames()) {
    const double p = eases++ / 2 % 2 ? 0.6 : 0.8;
    const int s = swing, w = swing + 10;
    for (auto [side, size, cycle] :
         {std::tuple{1, s, p}, {-1, s, p}, {1, s, p / 2}, {1, w, p / 2}, {1, w, p}}) {
      json keys = json::array();
      for (auto [t, deg] : {std::pair{0.0, size}, {cycle / 2, -size}, {cycle, size}})
        keys.push_back(
            {{"t", t}, {"rotation", {side * deg, 0, 0}}, {"position", {0, side * deg / 100.0, 0}}});
      add({{"ease", name}, {"repeat", true}, {"relative", true}, {"keys", keys}});
    }
    swing += 3;
  }
  add({{"keys", {{{"t", 0}, {"rotation", {0, 40, 0}}, {"scale", {1, 2, 1}}}}}});  // held
  json all = {{"name", "Together"},
              {"components",
               {{{"type", "Animator"},
                 {"fields",
                  {{"states",
                    {{{"name", "S"}, {"loop", true}, {"length", 2.4}, {"tracks", together}}}}}}}}},
              {"children", parts}};
  alone.push_back(all);
  load(alone);
  auto bits = [](const Transform& t) {
    std::array<float, 10> v = {t.localPosition().x, t.localPosition().y, t.localPosition().z,
                               t.localRotation().w, t.localRotation().x, t.localRotation().y,
                               t.localRotation().z, t.localScale().x,    t.localScale().y,
                               t.localScale().z};
    return v;
  };
  const std::string held = "P" + std::to_string(n - 1);
  for (int f = 0; f < 40; ++f) {
    if (f == 20) at("Together/" + held).transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    frames(1, f % 2 ? 0.05 : 0.033);
    for (int i = 0; i < n; ++i) {
      const std::string part = "P" + std::to_string(i);
      const auto a = bits(at("Together/" + part).transform());
      const auto b = bits(at("Alone" + part + "/" + part).transform());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << "frame " << f << ", " << part;
    }
  }
}

// A part destroyed while a state moves it is left alone, then and after its memory has gone;
// the rest of the rig goes on moving, and playing the state again does without it.
TEST_F(Anim, APartDestroyedMidStateIsSkippedAndTheRestMoveOn) {
  load({person(personStates)});
  auto& a = animator("Person");
  a.setBool("Walk", true);
  frames(2);
  at("Person/LeftLeg").destroy();
  for (int i = 0; i < 3; ++i) {
    const glm::quat before = at("Person/RightLeg").transform().localRotation();
    frames(1);  // the first of these also frees the leg
    EXPECT_FALSE(at("Person/RightLeg").transform().localRotation() == before) << i;
  }
  EXPECT_EQ(engine.find("Person/LeftLeg"), nullptr);
  a.play("Walk");
  frames(2);
  EXPECT_EQ(a.stateName(), "Walk");
}

// The pick-up shot: the camera object is stored switched off with its animator disabled; the
// game switches it on, enables the animator and plays the state. The move starts from wherever
// the camera is and blends through keyframes given as data.
TEST_F(Anim, ACameraMoveStartsFromWhereTheCameraIs) {
  json cam = {{"name", "camanim"},
              {"active", false},
              {"transform", {{"position", {0, 2, -5}}}},
              {"components",
               {{{"type", "Animator"},
                 {"enabled", false},
                 {"fields",
                  {{"states",
                    {{{"name", "Rest"}, {"tracks", json::array()}},
                     {{"name", "playerPickupCam"},
                      {"preset", "cameraMove"},
                      {"to", {{"position", {4, 2, 3}}, {"rotation", {0, -90, 0}}}},
                      {"duration", 1.0},
                      {"ease", "linear"}},
                     {{"name", "Orbit"},
                      {"tracks",
                       {{{"fromCurrent", true},
                         {"keys",
                          {{{"t", 0}, {"position", {0, 0, 0}}},
                           {{"t", 1}, {"position", {0, 5, 0}}},
                           {{"t", 2}, {"position", {10, 5, 0}}}}}}}}}}}}}}}}};
  load({cam});
  auto& cameraObject = at("camanim");
  cameraObject.setActive(true);
  auto& a = *cameraObject.getComponent<Animator>();
  a.setEnabled(true);
  a.play("playerPickupCam");
  frames(5);
  expectNear(pos("camanim"), {2, 2, -1}, "half way from where it was");
  EXPECT_NEAR(euler("camanim").y, -45, 0.05);
  frames(6);
  expectNear(pos("camanim"), {4, 2, 3}, "there");

  // Switched off and on again for the next passenger: the shot starts over from the camera.
  cameraObject.setActive(false);
  cameraObject.transform().setLocalPosition({0, 2, -5});
  cameraObject.setActive(true);
  a.play("Orbit");
  frames(5);
  expectNear(pos("camanim"), {0, 3.5f, -2.5f}, "the first key is the camera's own position");
  frames(10);
  expectNear(pos("camanim"), {5, 5, 0}, "then the data's keys");
}

// ---------------------------------------------------------------- culling the parts off screen

// Two engines side by side with the same scene, one whose animators skip their parts off screen
// ("culling": "parts") and one whose animators write everything ("always"): whatever could be
// seen must be the same to the last bit.
struct Twin : ::testing::Test {
  struct Side {
    explicit Side(bool withInput)
        : engine(
              engine::EngineServices{&platform, nullptr, nullptr, withInput ? &input : nullptr}) {
      engine.addModule(&animation);
    }
    engine::ControlledPlatform platform;
    engine::Input input;
    engine::Engine engine;
    engine::AnimationSystem animation{engine};
    engine::SceneObject& at(const std::string& path) {
      auto* o = engine.find(path);
      if (!o) throw std::runtime_error("no " + path);
      return *o;
    }
  };
  Twin() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine::types().add<engine::Camera>();
    engine::types().add<engine::MeshRenderer>();
  }
  // `objects` as the culling side has them; the other side has every "parts" made "always".
  void load(const json& objects, bool withInput = true) {
    culled = std::make_unique<Side>(withInput);
    plain = std::make_unique<Side>(withInput);
    std::function<json(json)> always = [&](json v) {
      if (v.is_object()) {
        for (auto& [k, x] : v.items()) x = k == "culling" ? json("always") : always(x);
      } else if (v.is_array()) {
        for (auto& x : v) x = always(x);
      }
      return v;
    };
    culled->engine.replaceScene(
        engine::parseScene({{"scene", "Twin"}, {"objects", objects}}, "mem/twin.json"));
    plain->engine.replaceScene(
        engine::parseScene({{"scene", "Twin"}, {"objects", always(objects)}}, "mem/twin.json"));
  }
  template <class Fn>
  void both(Fn fn) {
    fn(*culled);
    fn(*plain);
  }
  // The local poses of an object and everything below it, as raw bits.
  static std::vector<float> poses(const engine::SceneObject& o) {
    std::vector<float> out;
    std::function<void(const engine::SceneObject&)> add = [&](const engine::SceneObject& x) {
      const Transform& t = x.transform();
      const glm::vec3 p = t.localPosition(), s = t.localScale();
      const glm::quat q = t.localRotation();
      for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, s.x, s.y, s.z}) out.push_back(f);
      for (auto& c : x.children()) add(*c);
    };
    add(o);
    return out;
  }
  static bool same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
  }
  // Whether the renderer would draw any renderer below `path` on the plain side (its own test:
  // each renderer's sphere against the view of the camera the scene is drawn through).
  bool drawnOnPlainSide(const std::string& path) {
    const engine::Camera* camera = engine::Camera::drawing(plain->engine);
    if (!camera) return true;
    const glm::vec2 screen = plain->input.screenSize;
    const engine::Frustum view = camera->frustum(screen.x / screen.y);
    bool drawn = false;
    std::function<void(const engine::SceneObject&)> look = [&](const engine::SceneObject& o) {
      if (auto* r = o.getComponent<engine::MeshRenderer>()) {
        const engine::MeshData& mesh = engine::builtinMesh(r->mesh);
        const glm::mat4 world = o.transform().worldMatrix();
        const glm::vec3 centre(world * glm::vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1.f));
        const float scale =
            std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                      glm::length(glm::vec3(world[2]))});
        drawn = drawn || view.sphereVisible(
                             centre, glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f * scale);
      }
      for (auto& c : o.children()) look(*c);
    };
    look(plain->at(path));
    return drawn;
  }

  // One frame on both sides; then the rig's own pose must be the same on both, and its parts too
  // wherever the plain side's are drawn. Returns whether the culling side's parts lag behind.
  bool frame(const std::string& rig = "Person", double dt = 0.1) {
    both([&](Side& s) { s.engine.runFrame(dt); });
    const auto& a = culled->at(rig);
    const auto& b = plain->at(rig);
    const Transform &ta = a.transform(), &tb = b.transform();
    EXPECT_TRUE(ta.localPosition() == tb.localPosition() &&
                ta.localRotation() == tb.localRotation())
        << "the root motion runs whether the parts are culled or not";
    const bool equal = same(poses(a), poses(b));
    if (drawnOnPlainSide(rig)) {
      EXPECT_TRUE(equal) << "seen, the parts show the unculled pose";
    }
    return !equal;
  }

  std::unique_ptr<Side> culled, plain;
};

// A person rig with a limb hanging from every part's pivot, so that a swing moves it; the body's
// casts a blob shadow, if asked.
json drawnPerson(json animatorFields, bool shadow = true) {
  json rig = person(std::move(animatorFields));
  std::function<void(json&)> draw = [&](json& o) {
    for (auto& c : o["children"]) {
      draw(c);
      c["children"].push_back(
          {{"name", "Limb"},
           {"transform", {{"position", {0, -0.5, 0}}, {"scale", {0.2, 1, 0.2}}}},
           {"components",
            {{{"type", "MeshRenderer"},
              {"fields", {{"mesh", "box"}, {"castShadow", shadow && c["name"] == "Body"}}}}}}});
    }
  };
  draw(rig);
  return rig;
}

// A camera on the far side of the origin from the rig (at z = 30), looking at it, or away from it
// with a half turn.
json camera(bool away, json components = json::array()) {
  components.push_back({{"type", "Camera"}});
  return {{"name", "Cam"},
          {"transform", {{"position", {0, 1, 0}}, {"rotation", {0, away ? 180 : 0, 0}}}},
          {"components", components}};
}

// A rig that walks `metres` along x in 8 s at z = 30 (the walk's steps inside a longer state),
// and falls when hit.
json strollingPerson(float metres = 8, bool shadow = true) {
  json stroll = {{"name", "Stroll"}, {"preset", "walk"}, {"period", 0.8}, {"blendIn", 0.15}};
  stroll["tracks"] = json::array(
      {{{"relative", true},
        {"keys",
         {{{"t", 0}, {"position", {0, 0, 0}}}, {{"t", 8}, {"position", {metres, 0, 0}}}}}}});
  json fields = {{"culling", "parts"},
                 {"states", {stroll, {{"name", "Dead"}, {"preset", "fall"}, {"duration", 0.4}}}},
                 {"transitions", {{{"to", "Dead"}, {"trigger", "Dead"}}}}};
  json rig = drawnPerson(fields, shadow);
  rig["transform"]["position"] = {0, 0, 30};
  return rig;
}

// Far in front of the camera ("farDepth"), the parts in view keep up only every farEvery-th frame
// (every third of those from three times farDepth on), and then show exactly the unculled pose; the
// rig's own walk runs every frame. Nearer than farDepth they keep up every frame.
TEST_F(Twin, FarPartsKeepUpEveryFarEveryFramesNearOnesEveryFrame) {
  for (float farDepth : {7.f, 20.f, 40.f}) {
    SCOPED_TRACE(farDepth);
    json rig = strollingPerson();  // 30 m in front of the camera
    rig["components"][0]["fields"]["farDepth"] = farDepth;
    rig["components"][0]["fields"]["farEvery"] = 3;
    load({rig, camera(false)});
    int behind = 0;
    for (int f = 1; f <= 30; ++f) {
      both([&](Side& s) { s.engine.runFrame(0.1); });
      const auto& a = culled->at("Person");
      const auto& b = plain->at("Person");
      ASSERT_EQ(a.transform().localPosition(), b.transform().localPosition());
      behind += !same(poses(a), poses(b));
    }
    if (farDepth < 10.f)
      EXPECT_TRUE(behind == 26 || behind == 27) << behind << ": eight frames in nine lag";
    else if (farDepth < 30.f)
      EXPECT_EQ(behind, 20) << "two frames in three lag";
    else
      EXPECT_EQ(behind, 0);
  }
}

// Off screen the parts stand still while the rig walks on; the camera, turned by an animator of
// its own later in the same step, looks at the rig, and that very frame shows the parts as the
// rig that never culled; looking away again, the parts stop once more.
TEST_F(Twin, PartsStandStillOffScreenAndAreRightTheFirstFrameTheyMayBeSeen) {
  json keys = json::array();
  for (auto [t, yaw] : {std::pair{0.0, 180}, {0.95, 180}, {1.05, 0}, {2.0, 0}, {2.1, 180}})
    keys.push_back({{"t", t}, {"rotation", {0, yaw, 0}}});
  json turn = {
      {"type", "Animator"},
      {"fields", {{"states", {{{"name", "Turn"}, {"tracks", json::array({{{"keys", keys}}})}}}}}}};
  load({strollingPerson(), camera(true, {turn})});
  std::vector<float> held;
  bool wasDrawn = true;
  int behind = 0, seen = 0;
  for (int f = 1; f <= 30; ++f) {
    const bool lags = frame();  // seen, the parts are right (and the root always)
    const bool drawn = drawnOnPlainSide("Person");
    const auto now = poses(culled->at("Person"));
    // Out of view the root moves on; below it nothing does.
    if (!drawn && !wasDrawn) {
      EXPECT_TRUE(std::equal(held.begin() + 10, held.end(), now.begin() + 10)) << "frame " << f;
    }
    behind += !drawn && lags;
    seen += drawn;
    held = now;
    wasDrawn = drawn;
  }
  EXPECT_EQ(seen, 10) << "the camera looked at the rig from the frame it turned";
  EXPECT_GE(behind, 15) << "and out of view the parts fell behind the unculled rig's";

  // Walking in past the left edge of the screen: the parts are right from the first frame a
  // swinging limb may show (no shadow this time, which the sphere would have to hold too).
  json rig = strollingPerson(40, false);
  rig["transform"]["position"] = {-60, 0, 30};
  load({rig, camera(false)});
  behind = seen = 0;
  for (int f = 0; f < 400; ++f) {
    behind += frame("Person", 0.02);
    seen += drawnOnPlainSide("Person");
  }
  EXPECT_GT(behind, 0);
  EXPECT_GT(seen, 0);
}

// A blob shadow reaches far down from its caster but little to the side: a rig walking out past
// the edge of the screen culls its parts soon after the last of them leaves the view, while a rig
// just above the top of the screen, whose blob may lie in view below it, keeps them posed.
TEST_F(Twin, ABlobShadowKeepsPartsPosedOnlyWhereItMayBeSeen) {
  json rig = strollingPerson(-40);
  load({rig, camera(false)});
  float lastDrawn = 0.f, firstBehind = 0.f;
  for (int f = 0; f < 400 && firstBehind == 0.f; ++f) {
    const bool lags = frame("Person", 0.02);
    const float x = culled->at("Person").transform().localPosition().x;
    if (drawnOnPlainSide("Person"))
      lastDrawn = x;
    else if (lags)
      firstBehind = x;
  }
  ASSERT_LT(firstBehind, 0.f) << "the parts were culled off to the side";
  EXPECT_LT(lastDrawn - firstBehind, 5.f) << "not a whole blob's fall beyond the screen's edge";

  // Above the top of the screen (60 degrees high: 30 m away, its edge 18.3 m up), by less than
  // a blob can fall.
  rig = strollingPerson(0);
  rig["transform"]["position"] = {0, 21, 30};
  load({rig, camera(false)});
  for (int f = 0; f < 5; ++f) {
    EXPECT_FALSE(frame());
    EXPECT_FALSE(drawnOnPlainSide("Person"));
  }
}

// Whatever happens to the rig while its parts are culled, what it shows once seen is what the
// unculled rig shows: a state entered while culled takes the unculled entry pose (blending in
// from it), a finished state has left its last pose for the scripts, a rig switched off holds
// its pose.
// A script that scales the rig up (its sphere with it) beside the screen brings its parts into
// view, with no change of position: they are right from the first frame they may be seen.
TEST_F(Twin, ARigScaledUpIntoViewIsPosedTheFrameItMayBeSeen) {
  json rig = strollingPerson(0, false);
  rig["transform"]["position"] = {-36, 0, 30};
  load({rig, camera(false)});
  for (int f = 0; f < 5; ++f) frame();
  ASSERT_FALSE(drawnOnPlainSide("Person"));
  both([](Side& s) { s.at("Person").transform().setLocalScale(glm::vec3(8.f)); });
  frame();
  EXPECT_TRUE(drawnOnPlainSide("Person"));
  EXPECT_FALSE(frame()) << "in view, the culled rig shows the plain one's pose";
}

TEST_F(Twin, WhatHappensWhileCulledLooksTheSameOnceSeen) {
  const json idleToo = {
      {"culling", "parts"},
      {"states",
       {{{"name", "Stroll"}, {"preset", "walk"}, {"period", 0.8}},
        {{"name", "Idle"}, {"preset", "idle"}, {"blendIn", 0.5}},
        {{"name", "Wave"},
         {"tracks",
          {{{"target", "Body/RightArm"},
            {"relative", true},
            {"keys",
             {{{"t", 0}, {"rotation", {0, 0, 0}}}, {{"t", 0.3}, {"rotation", {0, 0, 150}}}}}}}}},
        {{"name", "Dead"}, {"preset", "fall"}, {"duration", 0.4}}}},
      {"transitions",
       {{{"to", "Dead"}, {"trigger", "Dead"}},
        {{"from", "Stroll"}, {"to", "Idle"}, {"bool", "Idle"}}}}};
  struct Case {
    const char* what;
    std::function<void(Twin::Side&)> whileCulled;
  };
  const Case cases[] = {
      {"a blended state entered by a parameter",
       [](Side& s) { s.at("Person").getComponent<Animator>()->setBool("Idle", true); }},
      {"a state played by a script",
       [](Side& s) { s.at("Person").getComponent<Animator>()->play("Idle"); }},
      {"the fall on a trigger",
       [](Side& s) { s.at("Person").getComponent<Animator>()->setTrigger("Dead"); }},
      {"a state that ends and then leaves the arm to a script",
       [](Side& s) {
         s.at("Person").getComponent<Animator>()->play("Wave");
         for (int i = 0; i < 5; ++i) s.engine.runFrame(0.1);
         s.at("Person/Body/RightArm")
             .transform()
             .setLocalRotation(Transform::fromEuler({0, 0, 45}));
       }},
      {"switched off", [](Side& s) { s.at("Person").getComponent<Animator>()->setEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json rig = drawnPerson(idleToo);
    rig["transform"]["position"] = {0, 0, 30};
    load({rig, camera(true)});
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(frame());
    both(c.whileCulled);
    for (int f = 0; f < 2; ++f) frame();
    both([](Side& s) { s.at("Cam").transform().setLocalRotation(glm::quat(1, 0, 0, 0)); });
    EXPECT_FALSE(frame()) << "seen: the pose is the unculled one";
    for (int f = 0; f < 3; ++f) EXPECT_FALSE(frame());
  }
}

// Nothing is skipped when nothing says what can be seen, nor when skipping would show: no
// camera, its camera switched off, no screen to shape the view, parts whose keys start from where
// they were, parts that carry more than renderers.
TEST_F(Twin, PartsAreWrittenWithoutAViewOrWhenTheyCannotBeBounded) {
  struct Case {
    const char* what;
    json objects;
    bool withInput = true;
    std::function<void(Side&)> setUp = [](Side&) {};
  };
  json fromCurrent = strollingPerson();
  fromCurrent["components"][0]["fields"]["states"][0]["tracks"].push_back(
      {{"target", "LeftLeg"},
       {"fromCurrent", true},
       {"keys", {{{"t", 0}, {"position", {0, 1, 0}}}, {{"t", 8}, {"position", {0, 2, 0}}}}}});
  json tweened = strollingPerson();
  tweened["children"][0]["components"] = {{{"type", "Tween"}}};
  const Case cases[] = {
      {"no camera", {strollingPerson()}},
      {"the camera switched off",
       {strollingPerson(), camera(true)},
       true,
       [](Side& s) { s.at("Cam").getComponent<engine::Camera>()->setEnabled(false); }},
      {"no screen", {strollingPerson(), camera(true)}, false},
      {"a part keyed from where it is", {fromCurrent, camera(true)}},
      {"a part that carries a tween", {tweened, camera(true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.objects, c.withInput);
    both(c.setUp);
    for (int f = 0; f < 5; ++f) EXPECT_FALSE(frame());
  }
  // And the same rig, in the same place, with the camera looking away, does skip them.
  load({strollingPerson(), camera(true)});
  EXPECT_TRUE(frame());
}

TEST_F(Anim, BadAnimatorDataIsRefusedWithItsPlace) {
  struct Case {
    const char* field;
    json value;
    const char* says;
  };
  const json key = {{"t", 0}, {"position", {0, 0, 0}}};
  for (const Case& c : {
           Case{"states", {{{"name", "A"}, {"preset", "dance"}}}, "unknown preset"},
           Case{"states", {{{"name", "A"}}, {{"name", "A"}}}, "share this name"},
           Case{"states",
                {{{"name", "A"},
                  {"tracks", {{{"keys", {{{"t", 1}, {"position", {0, 0, 0}}}, key}}}}}}},
                "time order"},
           Case{"states",
                {{{"name", "A"}, {"tracks", {{{"ease", "wobbly"}, {"keys", {key}}}}}}},
                "easing"},
           Case{"states", {{{"name", "A"}, {"preset", "walk"}, {"speeed", 1}}}, "speeed"},
           Case{"states",
                {{{"name", "A"}, {"tracks", {{{"repeat", "yes"}, {"keys", {key}}}}}}},
                "'repeat' expects true or false"},
           Case{"transitions", {{{"to", "A"}, {"trigger", "T"}, {"bool", "B"}}}, "exactly one"},
           Case{"transitions", {{{"trigger", "T"}}}, "needs \"to\""},
       }) {
    json doc = {{"scene", "Bad"},
                {"objects",
                 {{{"name", "X"},
                   {"components", {{{"type", "Animator"}, {"fields", {{c.field, c.value}}}}}}}}}};
    try {
      engine::parseScene(doc, "mem/bad.json");
      ADD_FAILURE() << "accepted: " << c.value.dump();
    } catch (const engine::SceneFileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.field), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

// The quick remainder must be fmod's to the bit: a looping pose that wrapped a hair differently
// would drift from the one the data describes. Near-multiples are where the quotient's rounding
// bites, so they are tried on purpose, with a spread of ordinary times, angles and the odd cases.
TEST(WrapTest, WrapPeriodIsFmodBitForBit) {
  auto same = [](float x, float p) {
    const float want = std::fmod(x, p), got = engine::wrapPeriod(x, p);
    if (std::isnan(want)) return std::isnan(got);
    return std::memcmp(&want, &got, sizeof want) == 0;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float periods[] = {1.f, 0.8f, 0.9f / 2.f, 15.385f, 360.f, 0.05f, 3e-7f, 7.3f};
  for (float p : periods) {
    for (int k = 0; k < 3000; k += (k < 40 ? 1 : 97)) {
      const float m = static_cast<float>(k) * p;  // rounded: below, on or above the multiple
      for (float x : {m, std::nextafter(m, 0.f), std::nextafter(m, inf), -m})
        EXPECT_TRUE(same(x, p)) << x << " mod " << p;
    }
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> time(0.f, 5000.f), angle(-1e5f, 1e5f);
  for (int i = 0; i < 20000; ++i) {
    const float p = periods[i % std::size(periods)];
    EXPECT_TRUE(same(time(rng), p)) << i;
    EXPECT_TRUE(same(angle(rng), 360.f)) << i;
  }
  const float odd[][2] = {{0.f, 1.f},  {-0.f, 1.f},   {1e30f, 0.7f}, {inf, 1.f},
                          {nan, 1.f},  {2.f, nan},    {2.f, inf},    {2.f, 0.f},
                          {2.f, -3.f}, {-7.5f, 2.5f}, {5.f, 1e-30f}, {16777216.f, 3.f}};
  for (auto& [x, p] : odd) EXPECT_TRUE(same(x, p)) << x << " mod " << p;
}

// ---------------------------------------------------------------- tweens

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (auto& [name, e] : engine::easeNames()) {
    EXPECT_NEAR(engine::ease(e, 0.f), 0.f, 1e-5) << name;
    EXPECT_NEAR(engine::ease(e, 1.f), 1.f, 1e-5) << name;
    EXPECT_NEAR(engine::ease(e, 2.f), 1.f, 1e-5) << name << ": past the end holds the end";
  }
  EXPECT_FLOAT_EQ(engine::ease(Ease::easeIn, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(engine::ease(Ease::easeOut, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(engine::ease(Ease::easeInOut, 0.5f), 0.5f);
  EXPECT_GT(engine::ease(Ease::outBack, 0.7f), 1.f) << "overshoots before it settles";
  EXPECT_LT(engine::ease(Ease::inBack, 0.2f), 0.f) << "pulls back before it goes";
}

json tweened(const std::string& name, json fields, json components = json::array()) {
  json comps = components;
  comps.push_back({{"type", "Tween"}, {"fields", fields}});
  return {{"name", name}, {"components", comps}};
}

TEST_F(Anim, RestartPlaysFromTheBeginningWhereverTheTweenWas) {
  load({tweened("Bar", {{"property", "position"},
                        {"from", {0, -100, 0}},
                        {"to", {0, 0, 0}},
                        {"duration", 1.0},
                        {"delay", 0.2}})});
  auto& t = tween("Bar");
  EXPECT_FALSE(t.isPlaying()) << "prepared, not playing";
  t.restart();
  expectNear(pos("Bar"), {0, -100, 0}, "the start shows at once");
  frames(2);
  expectNear(pos("Bar"), {0, -100, 0}, "held through the delay");
  frames(5);
  expectNear(pos("Bar"), {0, -50, 0}, "half way");
  t.restart();
  expectNear(pos("Bar"), {0, -100, 0}, "back to its own start, not from where it is");
  frames(7);
  expectNear(pos("Bar"), {0, -50, 0}, "the delay again, then the same path");
  frames(20);
  expectNear(pos("Bar"), {0, 0, 0}, "ends at its end");
  EXPECT_TRUE(t.isComplete());
  t.play();
  EXPECT_FALSE(t.isPlaying()) << "play does not rewind a finished tween";
}

TEST_F(Anim, EveryEasingEndsExactlyAtTheTarget) {
  json objects = json::array();
  for (auto& [name, e] : engine::easeNames())
    objects.push_back(tweened(name, {{"property", "scale"},
                                     {"from", {1, 1, 1}},
                                     {"to", {3, 2, 1}},
                                     {"duration", 0.35},
                                     {"ease", name},
                                     {"playOnEnable", true}}));
  load(objects);
  frames(4);
  for (auto& [name, e] : engine::easeNames())
    expectNear(at(name).transform().localScale(), {3, 2, 1}, name.c_str(), 1e-5f);
}

TEST_F(Anim, ColourActsOnAnImageAndAlphaOnATextLabel) {
  load({tweened("Panel",
                {{"property", "color"},
                 {"fromColor", {1, 0, 0, 1}},
                 {"toColor", {0, 0, 1, 0.5}},
                 {"duration", 1.0},
                 {"ease", "outBack"},
                 {"playOnEnable", true}},
                {{{"type", "Image"}}}),
        tweened("Text",
                {{"property", "alpha"},
                 {"fromAlpha", 0},
                 {"toAlpha", 1},
                 {"duration", 0.4},
                 {"loops", 2},
                 {"pingPong", true},
                 {"playOnEnable", true}},
                {{{"type", "TextLabel"}, {"fields", {{"color", "#ffcc00"}}}}})});
  auto& image = *at("Panel").getComponent<engine::Image>();
  auto& label = *at("Text").getComponent<engine::TextLabel>();
  EXPECT_EQ(image.color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(label.color.a, 0.f);
  frames(2);
  EXPECT_NEAR(label.color.a, 0.5f, 1e-4);
  EXPECT_NEAR(label.color.r, 1.f, 1e-4) << "alpha leaves the colour alone";
  EXPECT_NEAR(label.color.g, 0.8f, 1e-2);
  frames(4);
  EXPECT_NEAR(label.color.a, 0.5f, 1e-4) << "on its way back";
  for (float part : {image.color.r, image.color.g, image.color.b, image.color.a}) {
    EXPECT_GE(part, 0.f) << "an overshooting curve is clamped to a real colour";
    EXPECT_LE(part, 1.f);
  }
  frames(5);
  EXPECT_EQ(image.color, (engine::Color{0, 0, 1, 0.5f}));
  EXPECT_EQ(label.color.a, 0.f) << "an even number of ping-pong passes ends where it began";
}

TEST_F(Anim, TweensFreezeWithTheGameUnlessTheyCountRealTime) {
  load({tweened("Game", {{"property", "position"}, {"to", {10, 0, 0}}, {"playOnEnable", true}}),
        tweened("Menu", {{"property", "position"},
                         {"to", {10, 0, 0}},
                         {"playOnEnable", true},
                         {"realTime", true},
                         {"loops", -1}})});
  int completions = 0;
  tween("Game").onComplete.push_back([&] { ++completions; });
  engine.setTimeScale(0);
  frames(3);
  expectNear(pos("Game"), {0, 0, 0}, "frozen");
  expectNear(pos("Menu"), {3, 0, 0}, "the pause menu still moves");
  engine.setTimeScale(1);
  frames(12);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tween("Menu").isComplete()) << "an endless loop never completes";
  expectNear(pos("Menu"), {5, 0, 0}, "and wraps around");

  // Switched on again, a playOnEnable tween starts over; a pause holds it.
  at("Game").setActive(false);
  at("Game").setActive(true);
  expectNear(pos("Game"), {0, 0, 0}, "restarted");
  tween("Game").pause();
  frames(3);
  expectNear(pos("Game"), {0, 0, 0}, "paused");
  tween("Game").play();
  frames(3);
  expectNear(pos("Game"), {3, 0, 0}, "resumed");
}

// A bar that slides in from below the screen: the scene's layout is where it rests, and every
// restart starts from the same place below it instead of adding up.
TEST_F(Anim, ASlideMovesAWidgetAwayFromWhereTheSceneRestsItAndBack) {
  load({tweened(
      "Bar", {{"property", "slide"}, {"from", {0, 200, 0}}, {"to", {0, 0, 0}}, {"duration", 1.0}},
      {{{"type", "UIRect"},
        {"fields", {{"offsetMin", {-300, -120}}, {"offsetMax", {300, -20}}}}}})});
  auto& r = *at("Bar").getComponent<engine::UIRect>();
  auto& t = tween("Bar");
  auto expectAt = [&](float dy, const char* what) {
    EXPECT_NEAR(r.offsetMin.y, -120.f + dy, 1e-3f) << what;
    EXPECT_NEAR(r.offsetMax.y, -20.f + dy, 1e-3f) << what;
    EXPECT_NEAR(r.offsetMin.x, -300.f, 1e-3f) << what;
    EXPECT_NEAR(r.offsetMax.x, 300.f, 1e-3f) << what;
  };
  expectAt(0, "prepared: the scene's layout");
  t.restart();
  expectAt(200, "starts below its resting place");
  frames(5);
  expectAt(100, "half way");
  t.restart();
  expectAt(200, "a restart mid-way starts from the same place");
  frames(10);
  expectAt(0, "rests where the scene put it");
  t.restart();
  expectAt(200, "and again after it ended");
}

TEST_F(Anim, AFillRunsAnImagesFillAmountAndAnEndlessTurnKeepsTurning) {
  load({tweened("Bar",
                {{"property", "fill"},
                 {"fromFill", 0},
                 {"toFill", 1},
                 {"duration", 2.0},
                 {"ease", "outBack"},
                 {"playOnEnable", true}},
                {{{"type", "Image"}}}),
        tweened("Turntable", {{"property", "rotation"},
                              {"from", {0, 0, 0}},
                              {"to", {0, 360, 0}},
                              {"duration", 2.0},
                              {"loops", -1},
                              {"playOnEnable", true}})});
  auto& image = *at("Bar").getComponent<engine::Image>();
  EXPECT_EQ(image.fillAmount, 0.f) << "empty as it is switched on";
  float last = 0.f;
  for (int i = 0; i < 25; ++i) {
    frames(1);
    EXPECT_GE(image.fillAmount, 0.f);
    EXPECT_LE(image.fillAmount, 1.f) << "an overshooting curve cannot overfill the bar";
    if (i < 10) {
      EXPECT_GE(image.fillAmount, last);
    }
    last = image.fillAmount;
  }
  EXPECT_EQ(image.fillAmount, 1.f);
  // 2.5 s: one and a quarter turns, so a quarter turn on from the start.
  expectNear(euler("Turntable"), {0, 90, 0}, "turned on past a whole turn", 1e-2f);
  EXPECT_TRUE(tween("Turntable").isPlaying());
}

}  // namespace
