#include "game/mission/timer.h"

namespace game {

engine::Ref<timer> timer::instance;

TAXI_DESCRIBE(timer) {
  d.staticField("instance", &timer::instance);
  d.field("timeLeft", &timer::timeLeft);
  d.op("startTime", &timer::startTime);
  d.op("stopTime", &timer::stopTime);
}

void timer::onCreate() { instance = ref<timer>(); }
void timer::onSceneStart() {}
void timer::startTime() {}
void timer::stopTime() {}
engine::Routine timer::timerCheck() { co_return; }

}  // namespace game
