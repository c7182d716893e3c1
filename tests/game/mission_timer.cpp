// The level's countdown: what it shows, when it holds, when it ends and when it fails the level.
#include <string>
#include <vector>

#include "tests/game/level_world.h"

namespace {

using leveltest::LevelOptions;
using leveltest::LevelWorld;

// What the display reads after each of the first ticks, and the seconds left after them.
TEST(Countdown, ShowsTheSecondsBeforeTakingOneAway) {
  struct Case {
    float start;
    std::vector<std::string> shown;  // after the 1st, 2nd, 3rd tick
    float leftAfterThird;
  } cases[] = {
      {100, {"100", "99", "98"}, 97},
      {7.5f, {"7.5", "6.5", "5.5"}, 4.5f},  // a fractional start shows its fraction
      {2, {"2", "1", "0"}, 0},              // the third tick finds 0 and fails instead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    LevelWorld l({.timeLeft = c.start});
    l.w.frames(1);  // the scene start
    l.seconds(0.15);
    EXPECT_EQ(l.text("TimerTxt"), "?") << "nothing before the countdown starts 0.2 s later";
    l.seconds(0.1);
    for (std::size_t tick = 0; tick < c.shown.size(); ++tick) {
      if (tick > 0) l.seconds(1);
      EXPECT_EQ(l.text("TimerTxt"), c.shown[tick]);
    }
    EXPECT_FLOAT_EQ(l.countdown().timeLeft, c.leftAfterThird);
  }
}

TEST(Countdown, ReachingZeroFailsTheLevelOnceAndEnds) {
  for (float start : {3.f, 0.f, -2.f}) {
    SCOPED_TRACE(start);
    LevelWorld l({.timeLeft = start});
    const double failsAt = 0.2 + std::max(start, 0.f);  // a start of 0 or less: the first tick
    l.seconds(failsAt - 0.05);
    EXPECT_FALSE(l.shown("FailImg"));
    l.seconds(0.1);
    EXPECT_EQ(l.text("TimerTxt"), "0");
    EXPECT_TRUE(l.shown("FailImg"));
    EXPECT_TRUE(l.carStopped());
    l.seconds(5);
    EXPECT_EQ(l.plays("FailAudio"), 1) << "the countdown ended with the failure";
    EXPECT_TRUE(l.shown("Fail"));
    EXPECT_EQ(l.events(), (std::vector<std::string>{"LevelStart1", "LevelFail1"}));
  }
}

TEST(Countdown, HoldsWhilePausedAndAddsThePauseToTheTimeLeft) {
  LevelWorld l({.timeLeft = 10});
  l.started();
  l.seconds(2.5);  // shown 10, 9, 8
  l.gm().pauseGame();
  l.seconds(4);
  EXPECT_EQ(l.text("TimerTxt"), "8") << "the display holds while paused";
  EXPECT_FLOAT_EQ(l.countdown().timeLeft, 7);
  l.gm().ResumeGame();
  l.seconds(0.6);
  EXPECT_EQ(l.text("TimerTxt"), "7") << "a resume counts within one tick";
  // Ten seconds of play plus four of pause: the failure comes within a tick of 14.2 s.
  l.seconds(14.2 - l.now() - 1);
  EXPECT_FALSE(l.shown("FailImg"));
  l.seconds(2);
  EXPECT_TRUE(l.shown("FailImg"));
}

TEST(Countdown, EndsWhenTheLevelIsCompleteKeepingTheLastNumber) {
  LevelWorld l({.timeLeft = 5});
  l.started();
  l.seconds(1.5);  // shown 5, 4
  l.gm().isComplete = true;
  l.seconds(10);
  EXPECT_EQ(l.text("TimerTxt"), "4");
  EXPECT_FLOAT_EQ(l.countdown().timeLeft, 3);
  EXPECT_FALSE(l.shown("FailImg"));
}

TEST(Countdown, StandsStillWhileTheAppIsOutOfFocus) {
  LevelWorld l({.timeLeft = 10});
  l.started();
  l.w.engine->queueFocus(false);
  l.w.frames(600);  // ten seconds of real time, none of game time
  EXPECT_EQ(l.text("TimerTxt"), "10");
  l.w.engine->queueFocus(true);
  l.seconds(1.5);
  EXPECT_EQ(l.text("TimerTxt"), "9");
}

}  // namespace
