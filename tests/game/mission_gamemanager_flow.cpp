// The level controller's flow: the level start, focus, the picked-up and dropped-off messages,
// freezing the car, the pause panel and leaving the level.
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/audio/Audio.h"
#include "tests/game/level_world.h"

namespace {

using leveltest::LevelOptions;
using leveltest::LevelWorld;

TEST(LevelStart, AdaptsToLowEndDevicesOnly) {
  for (bool lowEnd : {false, true}) {
    SCOPED_TRACE(lowEnd ? "low-end" : "not low-end");
    LevelWorld l({.lowEnd = lowEnd});
    l.w.frames(1);  // the scene start, before anything is drawn
    // A low-end device gets a far clip of 200 instead of 1000 and loses both decoration objects.
    // The run with the flag off shows that neither change reaches other devices.
    EXPECT_FLOAT_EQ(l.gm().followCamInner->farClip, lowEnd ? 200.f : 1000.f);
    EXPECT_EQ(l.shown("Deco1"), !lowEnd);
    EXPECT_EQ(l.shown("Deco2"), !lowEnd);
  }
}

TEST(LevelStart, SetsTheMusicLogsTheLevelAndStartsTheCountdownAfterAFifthOfASecond) {
  LevelWorld l({.level = 2});
  l.w.frames(1);
  EXPECT_FLOAT_EQ(l.w.object("SoundManager/bgSound").getComponent<engine::AudioSource>()->volume,
                  0.5f);
  EXPECT_EQ(l.events(), std::vector<std::string>{"LevelStart2"});
  EXPECT_EQ(l.gm().player.get(), &l.car()) << "the loader handed over the car";
  // One frame and 0.15 s stay below the 0.2 s delay, so the label still holds its placeholder;
  // another 0.1 s passes the delay and the countdown writes its first number.
  l.seconds(0.15);
  EXPECT_EQ(l.text("TimerTxt"), "?");
  l.seconds(0.1);
  EXPECT_EQ(l.text("TimerTxt"), "100");
}

// Pausing normally plays a click, so pressing pause here also covers the path where there is no
// sound service to play it.
TEST(LevelStart, WithoutTheSoundServiceTheLevelStillRunsAndItsButtonsWork) {
  LevelWorld l({.soundService = false});
  l.started();
  EXPECT_EQ(l.text("TimerTxt"), "100");
  l.gm().pauseGame();
  EXPECT_TRUE(l.shown("Pause"));
  EXPECT_TRUE(l.carStopped());
}

TEST(LevelFocus, LosingFocusFreezesTheGameAndTheMessageCountsGameTime) {
  for (int sound : {1, 0}) {
    SCOPED_TRACE(sound);
    LevelWorld l;
    l.started();
    // Written after the level start, so the value has to be read from the save when focus returns.
    l.w.save.setInt("sound", sound);
    l.gm().activateFade();
    l.seconds(1);
    l.w.engine->queueFocus(false);
    l.w.frames(1);
    EXPECT_TRUE(l.w.engine->audio().paused());
    EXPECT_EQ(l.w.engine->time().timeScale, 0);
    // At time scale zero these frames add nothing to game time, so the message has still used up
    // only about one of its two seconds.
    l.w.frames(300);  // five seconds away
    EXPECT_TRUE(l.shown("Fade")) << "the message closes 2 s of game time after it opened";
    l.w.engine->queueFocus(true);
    l.w.frames(1);
    EXPECT_EQ(l.w.engine->time().timeScale, 1);
    // Regaining focus always restores the time scale, but the audio resumes only if the saved
    // sound setting is on.
    EXPECT_EQ(l.w.engine->audio().paused(), sound == 0) << "sound off keeps the audio paused";
    // With the second before the pause this makes about 1.9 s of game time, just short of closing;
    // the next 0.2 s goes past 2 s.
    l.seconds(0.9);
    EXPECT_TRUE(l.shown("Fade"));
    l.seconds(0.2);
    EXPECT_FALSE(l.shown("Fade"));
  }
}

TEST(LevelMessages, APickedUpPassengerShowsTheMessageMovesTheChainOnAndFreesTheCarLater) {
  LevelWorld l;
  l.started();
  l.gm().stopPlayer();  // as the pick-up point does
  // Hidden by hand so that the last check proves that closing the message brings the controls
  // back.
  l.gm().controlPanel->setActive(false);
  l.gm().activateFade();
  EXPECT_TRUE(l.shown("Fade"));
  EXPECT_EQ(l.text("FadeText"), "PASSENEGER PICKED!!");
  EXPECT_TRUE(l.at("Fade").getComponent<engine::Tween>()->isPlaying());
  EXPECT_TRUE(l.at("FadeText").getComponent<engine::Tween>()->isPlaying());
  // Moving the chain on takes three changes together: the finished stage goes off, the next one
  // comes on, and pickdrop points to the new stage.
  EXPECT_FALSE(l.w.object("Levels/L1/Stage1").activeSelf());
  EXPECT_TRUE(l.w.object("Levels/L1/Stage2").activeSelf());
  EXPECT_EQ(l.gm().pickdrop.get(), &l.w.object("Levels/L1/Stage2"));
  // The checks at 1.9 s and 2.1 s enclose the 2 s after which the car is freed and the message
  // closes.
  l.seconds(1.9);
  EXPECT_TRUE(l.carStopped());
  l.seconds(0.2);
  EXPECT_FALSE(l.carStopped());
  EXPECT_FALSE(l.shown("Fade"));
  EXPECT_TRUE(l.shown("Controls"));
}

TEST(LevelMessages, ADropOffFreesTheCarAtOnceUnlessTheLevelIsAlreadyComplete) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "after completion" : "before completion");
    LevelWorld l;
    l.started();
    l.gm().stopPlayer();
    // Set before the drop-off message because activateFadeDrop chooses its path by this flag. A
    // completed level keeps the car stopped to the end of the test; otherwise the car is freed
    // within the call.
    l.gm().isComplete = complete;
    l.gm().activateFadeDrop();
    EXPECT_EQ(l.text("FadeText"), "PASSENEGER DROPPED!!");
    EXPECT_EQ(l.carStopped(), complete);
    // Complete: the driving camera and the chain at once. Otherwise 2.5 s later.
    EXPECT_EQ(l.w.object("Levels/L1/Stage2").activeSelf(), complete);
    l.seconds(2.1);
    EXPECT_FALSE(l.shown("Fade"));
    EXPECT_TRUE(l.shown("Controls"));
    EXPECT_EQ(l.w.object("Levels/L1/Stage2").activeSelf(), complete);
    // This brings the time to 2.6 s, past the 2.5 s delay of the unfinished level. The check at
    // 2.1 s showed that its message closes before the next stage appears.
    l.seconds(0.5);
    EXPECT_TRUE(l.w.object("Levels/L1/Stage2").activeSelf());
    EXPECT_EQ(l.carStopped(), complete);
  }
}

TEST(LevelPause, HoldsTheCarAndShowsTheCoinsUntilResumed) {
  LevelWorld l;
  // Saved before the level starts; the pause panel must show this balance when it opens.
  l.w.save.setInt("coins", 340);
  l.started();
  l.gm().pauseGame();
  EXPECT_TRUE(l.shown("Pause"));
  EXPECT_EQ(l.text("TotalP"), "340");
  EXPECT_TRUE(l.gm().isPause);
  EXPECT_TRUE(l.carStopped());
  EXPECT_EQ(l.clicks(), 1);
  l.gm().ResumeGame();
  EXPECT_FALSE(l.shown("Pause"));
  EXPECT_FALSE(l.gm().isPause);
  EXPECT_FALSE(l.carStopped());
  // Pause and resume each play one click, so the count goes from 1 to 2.
  EXPECT_EQ(l.clicks(), 2);
}

// Restart and Home: the loading panel at once, the click and the load after their delay.
TEST(LevelLeaving, RestartAndHomeLoadAfterTheirDelay) {
  struct Case {
    void (game::GameManager::*press)();
    double delay;
    const char* scene;
  } cases[] = {{&game::GameManager::restart, 5, "GamePlay"},
               {&game::GameManager::mainMenu, 7, "MainMenu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    LevelWorld l({.level = 2});
    l.started();
    // Kept to show that the same controller is still in place just before the delay ends.
    game::GameManager* first = &l.gm();
    (l.gm().*c.press)();
    EXPECT_TRUE(l.shown("Loading"));
    EXPECT_EQ(l.clicks(), 0) << "the click plays when the load begins";
    // The checks fall 0.1 s either side of the delay: 4.9 and 5.1 s for restart, 6.9 and 7.1 s for
    // the main menu.
    l.seconds(c.delay - 0.1);
    EXPECT_EQ(l.w.engine->sceneName(), "GamePlay");
    EXPECT_EQ(game::GameManager::instance.get(), first);
    l.seconds(0.2);
    // Restart loads the scene it is already in, so the name is the same before and after; there
    // the click is what marks the start of the load.
    EXPECT_EQ(l.clicks(), 1);
    EXPECT_EQ(l.w.engine->sceneName(), c.scene);
    // Neither way out changes the chosen level, so a restart plays level 2 again.
    EXPECT_EQ(l.saved("level"), 2);
  }
}

TEST(LevelLeaving, ComingSoonShowsForTwoSeconds) {
  LevelWorld l;
  l.started();
  l.gm().comingSoonShow();
  EXPECT_TRUE(l.shown("ComingSoon"));
  // The notice is checked at 1.9 s and at 2.1 s, either side of its two seconds.
  l.seconds(1.9);
  EXPECT_TRUE(l.shown("ComingSoon"));
  l.seconds(0.2);
  EXPECT_FALSE(l.shown("ComingSoon"));
}

}  // namespace
