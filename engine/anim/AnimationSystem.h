// AnimationSystem: the engine module that moves every live Animator and Tween once a frame.
//
// It runs in the late step (6), after the scripts' frames, delayed calls and routines, so a
// script that sets a parameter or restarts a tween in its frame sees the result drawn in the
// same frame; cameras that follow animated objects should be added after it. The app adds one
// per engine (engine.addModule); without it nothing animates, which headless tools may want.
//
// Animated components list themselves when they are enabled, so the module never walks the
// scene: a city full of static objects costs it nothing.
//
// Work that depends on what the camera can see (an animator that leaves its parts be off screen)
// waits for the end of the step: once everything has advanced, cameras moved by animation
// included, the module works out the view of the camera the scene is drawn through (one frustum
// a frame, and only in frames where somebody asks) and hands it to those that asked.
#pragma once

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/scene/Camera.h"

namespace engine {

// The base of components the AnimationSystem advances.
class AnimatedComponent : public Component {
 public:
  // One frame's worth of animation; `time` is the engine's (game time and real time both there).
  virtual void advance(const Time& time) = 0;

  void onEnable() override;

 protected:
  // From advance(): call seen() at the end of this step.
  void waitForView() { waitingForView_ = true; }

 private:
  friend class AnimationSystem;
  // At the end of the step, when advance() asked: `view` is what the camera the scene is drawn
  // through takes in, null when there is no camera (or no screen to give the view its shape).
  virtual void seen(const Frustum* /*view*/) {}

  bool listed_ = false;
  bool waitingForView_ = false;
};

class AnimationSystem : public EngineModule {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  void lateFrame() override;

 private:
  Engine& engine_;
  std::vector<AnimatedComponent*> waiting_;  // for seen(), this step
};

}  // namespace engine
