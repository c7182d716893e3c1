// Animator: a small state machine of keyframed poses for an object and its parts.
//
// Scripts talk to it the way the game's behaviours expect: play a state by name, set bool
// parameters ("Walk"), set triggers ("Dead"), switch the component on and off (off: nothing
// advances, the pose stays). What the states do is scene data: each state moves named parts
// (local position, rotation in Euler degrees, scale) through keyframes, looping or not, and
// transitions pick the next state on a trigger, on a bool parameter or when a state has played
// to its end. Built-in presets ("walk", "idle", "hail", "fall", "cameraMove") keep person and
// camera scenes small; a preset state may add tracks of its own (a walk along a pavement, with
// the preset's steps repeating inside it). The AnimationSystem advances every live Animator in step
// 6 by the frame's game time, so a frozen game (time scale 0) freezes its animation too.
//
// In a scene file:
//
//   { "type": "Animator", "fields": {
//       "entry": "Idle",
//       "states": [
//         { "name": "Idle", "preset": "idle" },
//         { "name": "Walk", "preset": "walk", "period": 0.8, "blendIn": 0.15 },
//         { "name": "Fall", "preset": "fall" },
//         { "name": "Wave", "loop": false, "tracks": [
//             { "target": "Body/RightArm", "relative": true, "ease": "inOutSine", "keys": [
//                 { "t": 0, "rotation": [0, 0, 0] }, { "t": 0.4, "rotation": [0, 0, 150] },
//                 { "t": 0.8, "rotation": [0, 0, 0] } ] } ] } ],
//       "transitions": [
//         { "to": "Fall", "trigger": "Dead" },
//         { "from": "Idle", "to": "Walk", "bool": "Walk", "value": true },
//         { "from": "Walk", "to": "Idle", "bool": "Walk", "value": false },
//         { "from": "Wave", "to": "Idle", "afterEnd": true } ] } }
//
// Track targets: "" is the animator's own object, "Body/RightArm" a path below it, "*LeftLeg" the
// first object of that name anywhere below it (depth first). Keys are absolute local values,
// unless the track is relative: then they add to the target's rest pose (position added,
// rotation and scale applied on top), "rest" being the pose it had when this animator first moved
// it, or with "relative": "entry" the pose it had when the state began. "fromCurrent" makes a
// track start from wherever its target is when the state begins (a camera move from the driving
// view). "blendIn" (seconds) fades a state in from the pose it found. A track with "repeat"
// starts its keys over at its own length, so a short cycle can run inside a longer state.
//
// "culling": "parts" lets an animator skip its parts while none of them can be seen: while no
// renderer below its object can be in view of the camera the scene is drawn through (nor can its
// blob shadow), it still runs its time, its transitions and the tracks that move its own object
// (the root motion, which carries colliders and gameplay), but leaves the tracks of the objects
// below it unwritten. The test is one sphere against the camera's frustum a frame: the sphere
// holds everything below the object however the tracks of any state may turn, shift or scale its
// parts. The moment the parts may be seen again, or the animator switches state, settles or is
// switched off, they are posed for the current time first, so that whatever is seen, and
// whatever a state takes as its entry pose, is exactly what it would have been without culling.
// Parts wait for the end of the step (the camera may still move in it). An animator whose parts
// carry anything but renderers (a collider, a camera, another animator), or move by keys that
// add up from where each state found them ("entry", "fromCurrent"), never skips them. Without a
// camera nothing is skipped. The sphere is measured from the parts as they stand (and the
// renderers' meshes as they are) when the animator first culls and again whenever the scene's
// tree changes: "parts" is for rigs that only this animator moves below its object. The default,
// "always", writes every track every frame.
//
// With "parts", "farDepth" (metres, 0: off) and "farEvery" (frames) let a crowd's rigs far from
// the camera move their parts less often: while the animator's object is more than farDepth in
// front of the camera, its parts catch up with the current pose only every farEvery-th frame
// (the animators spread over the frames), beyond twice farDepth every 2 * farEvery-th frame and
// beyond three times farDepth every 3 * farEvery-th; a walk's swing that far away is a few pixels.
// Time, transitions and the own object's tracks run every frame as ever, a state switch still poses
// the parts first, and nearer than farDepth nothing changes.
#pragma once

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Easing.h"
#include "engine/core/Ref.h"
#include "engine/core/Type.h"

namespace engine {

template <class T>
struct AnimKey {
  float t = 0;
  T value{};
};

enum class AnimRelative { none, rest, entry };
enum class AnimCulling { always, parts };

struct AnimTrack {
  std::string target;  // "", a path below the animator's object, or "*Name"
  AnimRelative relative = AnimRelative::none;
  bool fromCurrent = false;
  bool optional = false;     // a missing target is expected (presets on rigs without some parts)
  bool repeat = false;       // the keys start over every length() (a step inside a longer walk)
  Ease ease = Ease::linear;  // within each pair of keys
  std::vector<AnimKey<glm::vec3>> position, scale;
  std::vector<AnimKey<glm::quat>> rotation;
  // The last key's time over all channels. Inline: the animator asks for it every frame.
  float length() const {
    float len = 0.f;
    if (!position.empty()) len = std::max(len, position.back().t);
    if (!rotation.empty()) len = std::max(len, rotation.back().t);
    if (!scale.empty()) len = std::max(len, scale.back().t);
    return len;
  }
};

struct AnimState {
  std::string name;
  bool loop = false;
  float speed = 1.f;
  float blendIn = 0.f;
  float length = 0.f;  // the last key's time unless the data says otherwise
  std::vector<AnimTrack> tracks;
};

struct AnimTransition {
  std::string from;  // a state's name; "" or "*" from any state
  std::string to;
  std::string trigger;   // taken when this trigger is set (and uses it up)
  std::string boolName;  // taken when this parameter has `boolValue`
  bool boolValue = true;
  bool afterEnd = false;  // taken once a non-looping state has played to its end
};

// Reads states and transitions as scene files give them; throws std::invalid_argument with the
// place and reason.
std::vector<AnimState> animStatesFromJson(const nlohmann::json& v);
std::vector<AnimTransition> animTransitionsFromJson(const nlohmann::json& v);
// A state built from a preset ("walk", "idle", "hail", "fall", "cameraMove") and its parameters
// (the state's own JSON object). Throws std::invalid_argument for an unknown preset.
AnimState animPreset(const std::string& preset, const nlohmann::json& params);

class Animator : public AnimatedComponent {
  TAXI_COMPONENT(Animator)

 public:
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  std::string entry;  // the first state; the first listed one when empty
  AnimCulling culling = AnimCulling::always;
  float farDepth = 0.f;  // m in front of the camera beyond which parts move every farEvery frames
  int farEvery = 4;

  // Goes to a state at once, from its beginning (blending in if the state says so). An unknown
  // name is one tagged log line and changes nothing.
  void play(std::string state);
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  // Stays set until a transition uses it.
  void setTrigger(std::string name);
  void resetTrigger(std::string name);

  // The state playing now (empty before the first frame) and its time in it.
  const std::string& stateName() const;
  float stateTime() const { return time_; }
  // A non-looping state that has played to its end.
  bool stateEnded() const { return ended_; }

  void onCreate() override;
  void onDisable() override;
  void advance(const Time& time) override;
  void describe(nlohmann::json& out) const override;

 private:
  struct Pose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
  };
  // What slerping between two rotation keys needs of their angle, kept with the pair it was
  // worked out for: a track eases between the same two keys for many frames on end.
  struct SlerpAngle {
    const void* keys = nullptr;  // the key list and the pair in it (ending at key `pair`)
    std::size_t pair = 0;
    bool valid = false;
    bool flip = false;    // the other way round is shorter
    bool linear = false;  // too close for the sines
    // The two keys are the same rotation, each part of it 0, 1 or -1: then the mix is the first
    // key to the bit at every progress in [0, 1] (0 (1 - u) + 0 u = 0 and, rounded, (1 - u) + u
    // = 1), and there is nothing to mix.
    bool still = false;
    float angle = 0.f, sinAngle = 0.f;
  };
  // The channels of a track that hold one value for the rest of the state, and the values.
  struct Held {
    bool position = false, rotation = false, scale = false;
    Pose pose;
  };
  struct LiveTrack {
    Ref<SceneObject> target;
    bool part = false;   // the target is below the animator's object
    float length = 0.f;  // the track's (its last key's time)
    Pose entry, rest;
    SlerpAngle slerp;
    Held held;
    // The pair of keys each channel (position, rotation, scale) was at last frame, where the
    // search starts; only when all the channels' keys are in time order.
    bool ordered = false;
    bool rotationAtPosition = false;  // the two channels' keys fall at the same times
    std::size_t keyAt[3] = {0, 0, 0};
    // The keys' rotation last frame and what it came to once put on its base and normalized.
    bool turnKept = false;
    glm::quat turnIn{1.f, 0.f, 0.f, 0.f}, turnOut{1.f, 0.f, 0.f, 0.f};
  };
  // Where the parts can be, in the animator's object's own frame, whatever the tracks do: a
  // sphere (radius 0 and nothing in it: nothing is drawn below), and, when something below casts a
  // blob shadow, the blobs' reach in world metres above and below it (see BlobShadows.h). Worked
  // out again when the scene's tree or the states change.
  struct PartBounds {
    uint64_t tree = 0;  // the engine's tree version it was worked out for; 0: not yet
    const void* states = nullptr;
    std::size_t stateCount = 0;
    bool cullable = false;
    bool drawn = false;  // something below is drawn at all
    glm::vec3 centre{0.f};
    float radius = 0.f;
    bool shadows = false;
  };

  // A transition with its state names looked up: the state it goes to (-1: none of that name)
  // and, per state, whether it may be left by it (names compared once, not every frame).
  struct ResolvedTransition {
    int to = -1;
    std::vector<char> from;
    const bool* value = nullptr;  // its bool parameter's place in bools_ (made false if unset)
  };

  struct Recent;
  static glm::quat slerpKept(const glm::quat& x, const glm::quat& y, float a, SlerpAngle& c,
                             const void* keys, std::size_t pair, Recent& recent);
  int findState(const std::string& name) const;
  const std::vector<ResolvedTransition>& resolvedTransitions();
  bool resolvedCurrent() const {
    return resolvedStates_ == states.data() && resolvedTransitions_ == transitions.data() &&
           resolvedSizes_[0] == states.size() && resolvedSizes_[1] == transitions.size();
  }
  void enter(int state);
  bool takeTransition();
  // Writes the current state's pose for the current time: the tracks of the animator's own
  // object (and of anything not below it) and/or those of its parts.
  void write(bool own, bool parts);
  float blendWeight(const AnimState& s) const;
  void catchUpParts();
  void seen(const Frustum* view) override;
  bool partsMayBeSeen(const Frustum& view);
  void measureParts();
  SceneObject* resolve(const std::string& target) const;
  Pose restPose(SceneObject& o);

  std::map<std::string, bool> bools_;
  std::set<std::string> triggers_;
  int current_ = -1;  // index in states
  float time_ = 0.f;
  float blendTime_ = 0.f;
  bool ended_ = false;
  bool settled_ = false;  // a finished state has written its last pose and leaves things be
  // The parts do not show the current state's pose for the current time (culled, or waiting for
  // the end of the step).
  bool partsBehind_ = false;
  bool movesParts_ = false;  // the current state has tracks for parts
  // The current state's tracks by what they move, in their order: the object's own (and
  // anything outside it), then the parts.
  std::vector<std::size_t> ownTracks_, partTracks_;
  PartBounds bounds_;
  // The world matrix's stretch (see partsMayBeSeen) and the linear part it was worked out for.
  bool stretchKept_ = false;
  glm::vec3 stretchOf_[3];
  float stretch_ = 0.f;
  std::vector<LiveTrack> live_;
  std::vector<std::pair<std::weak_ptr<SceneObject>, Pose>> rest_;
  std::set<std::string> warned_;
  std::vector<ResolvedTransition> resolved_;
  // What resolved_ was built from: the two lists as they were (scene data does not change them
  // in play; a test or tool that replaces them gets them looked up again).
  const void* resolvedStates_ = nullptr;
  const void* resolvedTransitions_ = nullptr;
  std::size_t resolvedSizes_[2] = {0, 0};
  // The last look at the transitions took none, and nothing they read has changed since: no
  // parameter set, no state entered, the lists the same and the state's end as it was then. A
  // state that nothing can take out of costs its animator one look a frame at these, not a walk
  // through the transitions.
  bool quiet_ = false;
  bool quietEnded_ = false;
  // Looks at the view while far; the first is worked out from where the object is, so that far
  // animators take their turns on different frames, the same in every run.
  uint32_t farLooks_ = 0;
  bool farPhased_ = false;
};

}  // namespace engine
