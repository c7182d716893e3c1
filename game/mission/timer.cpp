#include "game/mission/timer.h"

#include <charconv>
#include <string>

#include "engine/core/Describe.h"
#include "game/mission/GameManager.h"

namespace game {

engine::Ref<timer> timer::instance;

TAXI_DESCRIBE(timer) {
  d.staticField("instance", &timer::instance);
  d.field("timeLeft", &timer::timeLeft);
  d.op("startTime", &timer::startTime);
  d.op("stopTime", &timer::stopTime);
}

namespace {

// The seconds as the shortest decimal that reads back as the same float: 100, 99, 7.5.
std::string secondsText(float seconds) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed).ptr;
  return std::string(buf, end);
}

}  // namespace

void timer::onCreate() { instance = ref<timer>(); }

void timer::onSceneStart() {
  engine::guard([&] { timerDisplay = GameManager::instance->timerTxt; });
}

void timer::startTime() { startRoutine(timerCheck()); }

void timer::stopTime() { stopped_ = true; }

// One tick a second of game time; the first runs inside startTime. No guard: a missing controller
// or display ends the countdown at that tick.
engine::Routine timer::timerCheck() {
  for (;;) {
    GameManager& level = *GameManager::instance;
    if (level.isComplete || stopped_) co_return;  // the display keeps the last number counted
    if (timeLeft <= 0) {
      timerDisplay->text = "0";
      level.levelFailed(GameManager::FailReason::timeIsUp);
      co_return;
    }
    // While paused the display and the seconds hold; the ticks go on, so a resume counts within 1
    // s.
    if (!level.isPause) {
      timerDisplay->text = secondsText(timeLeft);
      timeLeft -= 1;
    }
    co_await engine::waitSeconds(1);
  }
}

}  // namespace game
