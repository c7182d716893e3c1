// The menu's shell: the scene start and its second step 0.1 s later, focus, the quit panel, the
// web links and the coins warning.
#include <functional>

#include "engine/anim/Tween.h"
#include "tests/game/menu_world.h"

namespace {

using engine::Reachability;
using menutest::MenuWorld;

TEST(MenuStart, AFirstRunOwnsCarZeroAndShowsTheSettingsATenthOfASecondLaterWithoutAClick) {
  MenuWorld m;
  // A single frame runs the start but not the second step, which lets the checks below tell which
  // step wrote what.
  m.frames(1);  // the scene start
  EXPECT_EQ(m.saved("car0"), 1);
  EXPECT_EQ(m.text("Coins"), "0");
  EXPECT_EQ(game::MainMenu::totalLevels, 8);
  EXPECT_FLOAT_EQ(m.w.object("SoundManager/bgSound").getComponent<engine::AudioSource>()->volume,
                  0.7f);
  // Six frames after the start frame make up the 0.1 s. Five must leave the settings unwritten and
  // the mode at -1; the next one brings the defaults.
  m.frames(5);  // 0.1 s after the start is one frame away
  EXPECT_FALSE(m.has("sound"));
  EXPECT_FALSE(m.has("control"));
  EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, -1);
  m.frames(1);
  EXPECT_EQ(m.saved("sound"), 1);
  EXPECT_EQ(m.saved("control"), 1);
  EXPECT_TRUE(m.shown("ButtonRadio"));
  EXPECT_FALSE(m.shown("SteeringRadio"));
  EXPECT_FALSE(m.shown("TiltRadio"));
  EXPECT_EQ(m.tint("ButtonImg"), menutest::kSelected);
  EXPECT_EQ(m.tint("SteeringImg"), menutest::kDisselected);
  EXPECT_EQ(m.tint("TiltImg"), menutest::kDisselected);
  EXPECT_TRUE(m.shown("SoundOff"));
  EXPECT_FALSE(m.shown("SoundOn"));
  EXPECT_EQ(engine::VehicleSettings::mobileControllerMode, 0);
  EXPECT_EQ(m.text("UnlockCarAdText"), "0");
  EXPECT_EQ(m.clicks(), 0);
  EXPECT_FALSE(m.audio().paused());
}

TEST(MenuStart, SavedValuesAreShownAndAnExistingCarZeroIsNeverRewritten) {
  MenuWorld m;
  // A stored 0 still counts as an existing key. The start tests for presence, not value, so it
  // does not turn this 0 into 1.
  m.w.save.setInt("car0", 0);
  m.w.save.setInt("coins", 1234);
  m.w.save.setInt("unlockallcarsreward", 3);
  m.started();
  EXPECT_EQ(m.saved("car0"), 0);
  EXPECT_EQ(m.text("Coins"), "1234");
  EXPECT_EQ(m.text("UnlockCarAdText"), "3");
}

TEST(MenuStart, AFailingStartStepSkipsTheSecondStep) {
  MenuWorld m;
  // The steps run in order and the failure stops those behind it: car0 is not written, the coins
  // label still reads "?", and the second step, which would write "sound", does not follow.
  m.w.object("SoundManager").destroy();  // the music volume, the first step, fails
  m.started();
  EXPECT_FALSE(m.has("car0"));
  EXPECT_FALSE(m.has("sound"));
  EXPECT_EQ(m.text("Coins"), "?");
}

TEST(MenuStart, TheBottomBarSlidesInAgainUnlessTheCalendarsPanelIsUp) {
  for (bool calendarUp : {false, true}) {
    SCOPED_TRACE(calendarUp ? "calendar up" : "no calendar");
    MenuWorld m;
    game::dailyscreens::setCalendarPanelQuery([calendarUp] { return calendarUp; });
    // Stops between the two steps, so the bar can be moved after the start but before the second
    // step decides whether to slide it.
    m.frames(1);
    auto& bar = m.at("Main/BottomBar");
    bar.transform().setLocalPosition({0, -50, 0});  // wherever the bar happens to be
    m.started();
    auto* tween = bar.getComponent<engine::Tween>();
    EXPECT_EQ(tween->isPlaying(), !calendarUp);
    // -50 is the position set above, so it shows an untouched bar. -120 shows that the tween was
    // rewound rather than continued from wherever the bar stood.
    EXPECT_FLOAT_EQ(bar.transform().localPosition().y, calendarUp ? -50.f : -120.f)
        << "a restart starts from the animation's own start";
    EXPECT_TRUE(m.has("sound")) << "the rest of the step runs either way";
  }
}

TEST(MenuFocus, LosingFocusFreezesTheGameAndRegainingItResumesAudioOnlyWithSoundOn) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE(sound);
    MenuWorld m;
    m.started();
    // Written after the start, so regaining focus has to go by the save as it stands then, not by
    // a value remembered from the start.
    m.w.save.setInt("sound", sound);
    m.w.engine->queueFocus(false);
    // The queued focus change takes effect during a frame. Frames still run at time scale 0, which
    // is how the later return of focus gets handled.
    m.frames(1);
    EXPECT_EQ(m.w.engine->time().timeScale, 0);
    EXPECT_TRUE(m.audio().paused());
    m.w.engine->queueFocus(true);
    m.frames(1);
    EXPECT_EQ(m.w.engine->time().timeScale, 1);
    // Time resumes in both rows, but with sound 0 the audio stays paused.
    EXPECT_EQ(m.audio().paused(), sound == 0);
  }
}

TEST(MenuLinks, EachLinkClicksAndOpensItsAddressOnlyOnline) {
  for (auto network : {Reachability::none, Reachability::mobile, Reachability::wifi}) {
    SCOPED_TRACE(engine::reachabilityName(network));
    MenuWorld m({.network = network});
    m.started();
    m.menu().moreGames();
    m.menu().openRateUSPanel();
    m.menu().privacyPolicy();
    // The click does not depend on the network: offline there are still three clicks although no
    // address opens.
    EXPECT_EQ(m.clicks(), 3);
    const auto& links = game::gameSettings().links;
    // Listed in the order of the calls above, since the comparison with the opened addresses is by
    // position as well as content.
    const std::vector<std::string> expected =
        network == Reachability::none
            ? std::vector<std::string>{}
            : std::vector<std::string>{links.developerPage, links.gamePage, links.privacyPolicy};
    EXPECT_EQ(m.w.platform.openedURLs(), expected);
  }
}

// Records, at every sound played, whether the platform had been asked to quit by then.
struct QuitWatch : engine::NullAudioBackend {
  // Empty until the test sets it, because the check needs a menu that is built after this backend.
  // Sounds played before then are passed on but not recorded.
  std::function<bool()> quitRequested;
  std::vector<bool> quitAtPlay;
  void play(engine::AudioSource& s) override {
    NullAudioBackend::play(s);
    if (quitRequested) quitAtPlay.push_back(quitRequested());
  }
};

TEST(MenuQuit, ThePanelClicksBothWaysAndYesQuitsBeforeItsClick) {
  // Declared before the menu that holds its address, so it is destroyed after it.
  QuitWatch backend;
  MenuWorld m({.backend = &backend});
  backend.quitRequested = [&] { return m.w.platform.quitRequested(); };
  m.started();
  m.menu().openQuitPanel();
  EXPECT_TRUE(m.shown("Quit"));
  m.menu().closeQuitPanel();
  EXPECT_FALSE(m.shown("Quit"));
  m.menu().openQuitPanel();
  m.menu().appClose();
  EXPECT_TRUE(m.w.platform.quitRequested());
  // One entry per click: open, close, open again, then yes. The last is true because appClose asks
  // to quit first and plays its click afterwards.
  EXPECT_EQ(backend.quitAtPlay, (std::vector<bool>{false, false, false, true}));
}

TEST(MenuCoinsWarning, ClosesWithoutAClick) {
  MenuWorld m;
  m.started();
  // Unlike closeQuitPanel, which clicks, this close is silent.
  m.menu().closeCoinsWarning();
  EXPECT_FALSE(m.shown("CoinsWarning"));
  EXPECT_EQ(m.clicks(), 0);
}

}  // namespace
