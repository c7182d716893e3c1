// Tween: a prepared animation of one value of its object (position, rotation, scale, colour,
// alpha, a widget's slide or an image's fill) from a start to an end over a duration, with an
// easing, a delay and loops.
//
// The scene prepares it; a script restarts it from its beginning when a message opens or a bar
// slides in (restart()). Colour and alpha act on the object's Image and TextLabel (both, when it
// has both). A slide moves the object's UIRect by from..to (x, y in reference pixels) away from
// where the scene placed it, so the resting layout stays the one in the file; fill runs the
// Image's fillAmount (a loading bar). An endless rotation (loops -1) is a turntable. It counts game
// time, so it freezes with the game, unless it is told to count real time (a pause menu's own
// animation). The AnimationSystem advances it in step 6.
//
// In a scene file:
//
//   { "type": "Tween", "fields": { "property": "alpha", "fromAlpha": 0, "toAlpha": 1,
//       "duration": 0.4, "ease": "easeOut", "loops": 2, "pingPong": true } }
//   { "type": "Tween", "fields": { "property": "position", "from": [0, -120, 0],
//       "to": [0, 0, 0], "duration": 0.5, "ease": "outBack", "playOnEnable": true } }
//   { "type": "Tween", "fields": { "property": "slide", "from": [0, 160, 0], "to": [0, 0, 0],
//       "duration": 0.5, "ease": "easeOut" } }
//   { "type": "Tween", "fields": { "property": "fill", "fromFill": 0, "toFill": 1,
//       "duration": 5, "playOnEnable": true } }
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Easing.h"
#include "engine/core/Color.h"
#include "engine/core/Type.h"

namespace engine {

enum class TweenProperty { position, rotation, scale, color, alpha, slide, fill };

class Tween : public AnimatedComponent {
  TAXI_COMPONENT(Tween)

 public:
  TweenProperty property = TweenProperty::position;
  // position, rotation (Euler degrees) and scale: local values; slide: reference pixels (x, y)
  glm::vec3 from{0.f}, to{0.f};
  Color fromColor{1.f, 1.f, 1.f, 1.f}, toColor{1.f, 1.f, 1.f, 1.f};
  float fromAlpha = 0.f, toAlpha = 1.f;
  float fromFill = 0.f, toFill = 1.f;
  // The start value is read from the object the first time it plays (and kept for every restart).
  bool fromCurrent = false;
  float duration = 1.f;
  float delay = 0.f;
  Ease ease = Ease::linear;
  int loops = 1;              // plays this many times; -1 forever
  bool pingPong = false;      // every other loop runs backwards
  bool playOnEnable = false;  // restarts each time the object is switched on
  bool realTime = false;      // counts real time: runs while the game is frozen

  // Back to the start values at once, then plays from the beginning (the delay included).
  void restart();
  // Starts it the first time, resumes it after a pause; a finished tween stays finished.
  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  bool isComplete() const { return complete_; }
  // Run once each time it plays to its end (never for an endless loop).
  std::vector<std::function<void()>> onComplete;

  void onEnable() override;
  void advance(const Time& time) override;

 private:
  void capture();
  void applyAt(float seconds);
  void set(float u);

  float elapsed_ = 0.f;
  bool playing_ = false;
  bool complete_ = false;
  bool begun_ = false;
  bool captured_ = false;
  // A slide's resting place: the UIRect's offsets as the scene had them when it first played.
  bool placed_ = false;
  glm::vec2 restMin_{0.f}, restMax_{0.f};
};

}  // namespace engine
