// The level's settings panel: it holds the level while open, shows the saved settings each time
// it opens, and its sound switches write before they click.
#include <string>

#include "engine/audio/Audio.h"
#include "engine/vehicle/VehicleSettings.h"
#include "tests/game/level_world.h"

namespace {

using leveltest::LevelWorld;

TEST(LevelSettings, TheOpenPanelHoldsTheCarAndTheCountdownAndClosingReleasesBoth) {
  LevelWorld l({.timeLeft = 10});
  l.started();  // shown 10
  l.w.save.setInt("control", 3);
  l.gm().openSettingPanel();
  EXPECT_TRUE(l.shown("Settings"));
  EXPECT_TRUE(l.gm().isPause);
  EXPECT_TRUE(l.carStopped());
  EXPECT_EQ(l.clicks(), 0) << "opening the level's panel makes no click";
  // The saved settings are shown on every opening: here tilt, and sound on.
  EXPECT_TRUE(l.shown("TiltRadio"));
  EXPECT_FALSE(l.shown("ButtonRadio"));
  EXPECT_EQ(l.tint("TiltImg"), leveltest::kSelected);
  EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, engine::VehicleSettings::tilt);
  EXPECT_TRUE(l.shown("SoundOff"));
  EXPECT_FALSE(l.shown("SoundOn"));
  l.seconds(3);
  EXPECT_EQ(l.text("TimerTxt"), "10");
  l.gm().closeSettingPanel();
  EXPECT_FALSE(l.shown("Settings"));
  EXPECT_FALSE(l.gm().isPause);
  EXPECT_FALSE(l.carStopped());
  EXPECT_EQ(l.clicks(), 1);
  l.seconds(1.5);
  EXPECT_EQ(l.text("TimerTxt"), "9");
}

// The level writes "sound" before the click, so switching on is heard and switching off is not.
TEST(LevelSettings, SoundSwitchesWriteBeforeTheyClick) {
  LevelWorld l;
  l.started();
  l.gm().soundOff();
  EXPECT_EQ(l.saved("sound"), 0);
  EXPECT_EQ(l.clicks(), 0);
  EXPECT_TRUE(l.w.engine->audio().paused());
  EXPECT_TRUE(l.shown("SoundOn"));
  EXPECT_FALSE(l.shown("SoundOff"));
  l.gm().soundOn();
  EXPECT_EQ(l.saved("sound"), 1);
  EXPECT_EQ(l.clicks(), 1);
  EXPECT_FALSE(l.w.engine->audio().paused());
  EXPECT_FALSE(l.shown("SoundOn"));
  EXPECT_TRUE(l.shown("SoundOff"));
}

// Closing clears the hold whatever set it: a pause panel left open loses its hold too.
TEST(LevelSettings, ClosingReleasesTheCarAlsoWhenThePausePanelHeldIt) {
  LevelWorld l;
  l.started();
  l.gm().pauseGame();
  l.gm().openSettingPanel();
  l.gm().closeSettingPanel();
  EXPECT_TRUE(l.shown("Pause"));
  EXPECT_FALSE(l.gm().isPause);
  EXPECT_FALSE(l.carStopped());
}

// Opening has no catch-all of its own: a missing panel ends it before the level is held, and the
// failure reaches the caller (a button, which drops it).
TEST(LevelSettings, OpeningWithoutAPanelStopsAtOnce) {
  LevelWorld l;
  l.started();
  l.gm().settingPanel.reset();
  EXPECT_THROW(l.gm().openSettingPanel(), engine::MissingReference);
  EXPECT_FALSE(l.gm().isPause);
  EXPECT_FALSE(l.carStopped());
}

}  // namespace
