// The menu's settings panel: the saved steering mode shown at the start, the three steering
// choices and their crossed package modes, and the click order of the sound switches.
#include "tests/game/menu_world.h"

namespace {

using menutest::json;
using menutest::kDisselected;
using menutest::kSelected;
using menutest::MenuWorld;

// The brace lists in the tables below follow this order: button, steering, tilt. The defaulted
// equality lets one expectation compare the three marks together.
struct Marks {
  bool button, steering, tilt;
  bool operator==(const Marks&) const = default;
};
Marks marks(const MenuWorld& m) {
  return {m.shown("ButtonRadio"), m.shown("SteeringRadio"), m.shown("TiltRadio")};
}
// The one picture tinted as selected with the two others disselected: "ButtonImg", "SteeringImg"
// or "TiltImg"; "" while all three are the scene's untouched white; "mixed" for anything else.
std::string selectedPicture(const MenuWorld& m) {
  // The loop tallies colours and the two returns judge the tally. With ButtonImg selected,
  // SteeringImg disselected and TiltImg still white, disselected is 1 and white is 1, so the
  // answer is "mixed".
  std::string selected;
  int white = 0, disselected = 0;
  for (const char* p : {"ButtonImg", "SteeringImg", "TiltImg"}) {
    const engine::Color c = m.tint(p);
    if (c == kSelected) selected = p;
    white += c == engine::Color{};
    disselected += c == kDisselected;
  }
  if (white == 3) return "";
  // The count of two matters: with two pictures selected, the later name would sit in selected,
  // but at most one picture could be disselected.
  return !selected.empty() && disselected == 2 ? selected : "mixed";
}

TEST(MenuSettings, TheSavedSteeringModeIsShownAndPutIntoEffectAtTheStart) {
  // The package mode does not follow the saved number: 1 gives 0, 2 gives 2 and 3 gives 1. Numbers
  // outside 1 to 3 change neither marks, pictures nor mode.
  struct Case {
    int control;
    Marks marks;
    std::string picture;
    int packageMode;  // -1: left as it was
  } cases[] = {
      {1, {true, false, false}, "ButtonImg", 0},
      {2, {false, true, false}, "SteeringImg", 2},
      {3, {false, false, true}, "TiltImg", 1},
      {7, {true, true, true}, "", -1},  // the fixture's marks, untouched
      {0, {true, true, true}, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    // A fresh world per row matters because the package mode is static. The row for 7 follows one
    // that set mode 1, yet expects -1.
    MenuWorld m;
    // The number must be in the save before started(), which runs the menu's start that reads it.
    m.w.save.setInt("control", c.control);
    m.started();
    EXPECT_EQ(marks(m), c.marks);
    EXPECT_EQ(selectedPicture(m), c.picture);
    EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, c.packageMode);
    // An unknown number such as 7 is kept in the save, not replaced by a default.
    EXPECT_EQ(m.saved("control"), c.control);
    EXPECT_EQ(m.clicks(), 0);
  }
}

TEST(MenuSettings, ASavedSoundShowsItsSwitchAndLeavesThePauseAlone) {
  struct Case {
    int sound;
    // The visible switch is the one that can be pressed next: a saved 0 shows SoundOn and a saved
    // 1 shows SoundOff. Any other value, here 5, leaves both as the scene had them.
    bool soundOnShown, soundOffShown;
  } cases[] = {{0, true, false}, {1, false, true}, {5, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sound);
    MenuWorld m;
    m.w.save.setInt("sound", c.sound);
    m.audio().setPaused(false);  // whatever the launch did: the menu start does not touch it
    m.started();
    EXPECT_EQ(m.shown("SoundOn"), c.soundOnShown);
    EXPECT_EQ(m.shown("SoundOff"), c.soundOffShown);
    EXPECT_FALSE(m.audio().paused());
  }
}

TEST(MenuSettings, EachSteeringChoiceSavesItsNumberAndSetsTheCrossedPackageMode) {
  struct Case {
    const char* op;
    // Passed to the operation as its argument; it decides whether the click plays and must not
    // affect the saved number, mode, marks or picture.
    bool isSound;
    int control, packageMode;
    Marks marks;
    std::string picture;
  } cases[] = {
      {"tiltControl", true, 3, 1, {false, false, true}, "TiltImg"},
      {"steerinControl", true, 2, 2, {false, true, false}, "SteeringImg"},
      {"buttonControl", true, 1, 0, {true, false, false}, "ButtonImg"},
      {"tiltControl", false, 3, 1, {false, false, true}, "TiltImg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.isSound ? " with click" : " without"));
    MenuWorld m;
    // From here the tilt and button rows have to move the marks away from steering, while the
    // steering row chooses again what is already saved.
    m.w.save.setInt("control", 2);  // start from the steering wheel
    m.started();
    // The operation and its argument travel as one string, for example "tiltControl true".
    m.call(std::string(c.op) + (c.isSound ? " true" : " false"));
    EXPECT_EQ(m.saved("control"), c.control);
    EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, c.packageMode);
    EXPECT_EQ(marks(m), c.marks);
    EXPECT_EQ(selectedPicture(m), c.picture);
    EXPECT_EQ(m.clicks(), c.isSound ? 1 : 0);
  }
}

TEST(MenuSettings, AMissingPictureStillSavesTheChoiceAndSetsTheMode) {
  MenuWorld m;
  m.started();
  // Destroyed after the start, so the start runs on a complete scene and the choice alone meets
  // the gap. The start left control at 1 and the mode at 0, so 3 and 1 below come from this call.
  m.at("TiltImg").destroy();
  m.menu().tiltControl(false);
  EXPECT_EQ(m.saved("control"), 3);
  EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, 1);
  EXPECT_TRUE(m.shown("TiltRadio"));
}

TEST(MenuSettings, SwitchingSoundOffIsHeardAndSwitchingItOnIsNot) {
  MenuWorld m;
  m.started();  // sound on
  m.menu().soundOff();
  EXPECT_EQ(m.clicks(), 1) << "the click plays before \"sound\" becomes 0";
  EXPECT_EQ(m.saved("sound"), 0);
  EXPECT_TRUE(m.shown("SoundOn"));
  EXPECT_FALSE(m.shown("SoundOff"));
  EXPECT_TRUE(m.audio().paused());
  m.menu().soundOn();
  // The count stays at 1 because soundOn tries its click before saving 1, and the click is dropped
  // while the save says 0. Saving first would make it 2.
  EXPECT_EQ(m.clicks(), 1) << "the click is tried while \"sound\" is still 0";
  EXPECT_EQ(m.saved("sound"), 1);
  EXPECT_FALSE(m.shown("SoundOn"));
  EXPECT_TRUE(m.shown("SoundOff"));
  EXPECT_FALSE(m.audio().paused());
}

TEST(MenuSettings, ThePanelOpensAndClosesWithAClickEachWay) {
  MenuWorld m;
  m.started();
  m.menu().openSettingPanel();
  EXPECT_TRUE(m.shown("Settings"));
  EXPECT_TRUE(m.shown("Main")) << "over the current panel";
  m.menu().closeSettingPanel();
  EXPECT_FALSE(m.shown("Settings"));
  EXPECT_EQ(m.clicks(), 2);
}

}  // namespace

namespace {

TEST(SoundAtLaunch, ASavedSoundOffSilencesEverythingFromTheFirstFrame) {
  struct Case {
    const char* name;
    int sound;  // -1: absent
    bool paused;
  } cases[] = {{"absent", -1, false}, {"on", 1, false}, {"off", 0, true}, {"other", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gametest::GameWorld w;
    // The absent row skips the write, so the launch meets a missing key rather than a stored -1.
    if (c.sound >= 0) w.save.setInt("sound", c.sound);
    w.load(json::array({menutest::soundService()}));
    // Just a saved 0 pauses the audio; a missing key and an odd value such as 2 both leave it
    // playing.
    EXPECT_EQ(w.audio.paused(), c.paused);
  }
}

TEST(SoundAtLaunch, ALaterCopyOfTheServiceLeavesThePauseAlone) {
  gametest::GameWorld w;
  w.save.setInt("sound", 1);
  w.load(json::array({menutest::soundService()}));
  w.save.setInt("sound", 0);  // switched off in the menu, then a scene with a copy loads
  w.audio.setPaused(false);   // say, focus came back in between
  // The save now says 0 while the audio runs, so a copy that applied the saved value would pause
  // it and fail the last check. The single SoundManager left shows that the copy does not stay.
  w.load(json::array({menutest::soundService()}), "Next");
  EXPECT_EQ(w.countObjects("SoundManager"), 1);
  EXPECT_FALSE(w.audio.paused());
}

}  // namespace
