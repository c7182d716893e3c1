// AnimationSystem: the engine module that moves every live Animator and Tween once a frame.
//
// It runs in the late step (6), after the scripts' frames, delayed calls and routines, so a
// script that sets a parameter or restarts a tween in its frame sees the result drawn in the
// same frame; cameras that follow animated objects should be added after it. The app adds one
// per engine (engine.addModule); without it nothing animates, which headless tools may want.
//
// Animated components list themselves when they are enabled, so the module never walks the
// scene: a city full of static objects costs it nothing.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace engine {

// The base of components the AnimationSystem advances.
class AnimatedComponent : public Component {
 public:
  // One frame's worth of animation; `time` is the engine's (game time and real time both there).
  virtual void advance(const Time& time) = 0;

  void onEnable() override;

 private:
  friend class AnimationSystem;
  bool listed_ = false;
};

class AnimationSystem : public EngineModule {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  void lateFrame() override;

 private:
  Engine& engine_;
};

}  // namespace engine
