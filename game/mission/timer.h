// timer: the level's countdown, one per level scene, reached through `instance`.
//
// GameManager.startTime starts it 0.2 s after the level starts. Each tick, one second of game
// time apart, shows the seconds left on the controller's timerTxt and takes one away; it holds
// while the controller's isPause is set, ends when isComplete is set and fails the level when it
// reaches zero. The star rating reads timeLeft after the last subtraction.
//
// The ticks have no guard of their own: a missing controller or display ends the countdown at
// that tick.
#pragma once

#include "engine/core/Routine.h"
#include "engine/core/Script.h"
#include "engine/ui/Widgets.h"

namespace game {

class timer : public engine::Script {
  TAXI_COMPONENT(timer)

 public:
  static engine::Ref<timer> instance;  // the level scene loaded now; set at creation

  float timeLeft = 100;  // seconds left; the level scene may set another start value

  void onCreate() override;
  void onSceneStart() override;

  // Starts the countdown; its first tick runs at once.
  void startTime();
  // Ends the countdown at its next tick, leaving the display as it is. A level failed by a
  // collision calls it, so that the countdown does not fail the level again behind the fail panel.
  void stopTime();

 private:
  engine::Routine timerCheck();

  engine::Ref<engine::TextLabel> timerDisplay;  // the controller's timerTxt, taken at scene start
  bool stopped_ = false;
};

}  // namespace game
