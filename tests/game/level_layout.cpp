// Layout check (tests/game/layout_check.h) of the level scene's HUD and panels at the phone and
// desktop sizes the game ships for, with each panel up in turn over what the level shows beneath
// it and the longest texts the controller writes; and the HUD and the picked-up / dropped-off
// message keep clear of the on-screen driving controls, which read fingers by their rectangles
// whatever is drawn over them, and the HUD's pieces keep clear of each other.
#include "tests/game/layout_check.h"

namespace {

using gametest::GameWorld;
using layouttest::kScreens;
using layouttest::Look;

class LevelLayout : public ::testing::Test {
 protected:
  LevelLayout() {
    w.engine->replaceScene(
        engine::loadSceneFile(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/ui/level_panels.json"));
    // The longest texts the level writes: a big balance on the three panels, the countdown's
    // start value, the longer of the two messages and the longest reason for a failure.
    for (const char* panel : {"PausePanel", "CompletePanel", "FailPanel"})
      setText(std::string("LevelUI/") + panel + "/Card/Coins/Total", "9999999");
    setText("LevelUI/Hud/Time/Value", "100");
    setText("LevelUI/FadePanel/Message", "PASSENEGER DROPPED!!");
    setText("LevelUI/FailPanel/Card/Reason", "YOU HIT A PEDESTRIAN");
    // The guide to the next point, stored off, as hudGuide shows it while driving to a point:
    // the fastest car's top speed and the longest distance it writes.
    w.object("LevelUI/Hud/Guide").setActive(true);
    setText("LevelUI/Hud/Guide/Speed/Value", "160");
    setText("LevelUI/Hud/Guide/Distance/Value", "999 m");
  }
  void setText(const std::string& path, const std::string& text) {
    w.object(path).getComponent<engine::TextLabel>()->text = text;
  }
  engine::Rect rect(const std::string& path, glm::vec2 screen) const {
    const auto r = engine::screenRect(w.object(path), screen);
    if (!r) throw std::runtime_error(path + " is not laid out");
    return *r;
  }

  GameWorld w;
  layouttest::LayoutCheck layout;
};

TEST_F(LevelLayout, EveryLevelPanelFitsEveryScreen) {
  auto& canvas = w.object("LevelUI");
  const std::string settings = "LevelUI/SettingPanel/Card/";
  const std::vector<Look> looks = {
      {"driving", {"Hud"}, {}},
      // The first level's lesson, with the longest of its hints.
      {"the lesson",
       {"Hud"},
       {{"LevelUI/Hud/Lesson", true}, {"LevelUI/Hud/Lesson/SteerButtons", true}}},
      {"the lesson's first hint",
       {"Hud"},
       {{"LevelUI/Hud/Lesson", true}, {"LevelUI/Hud/Lesson/Gas", true}}},
      // The message takes no pointer: the HUD's buttons stay usable under it.
      {"a message", {"FadePanel", "Hud"}, {}},
      {"congratulations", {"Hud", "CongratsPanel"}, {}},
      {"the fail picture", {"Hud", "FailImg"}, {}},
      {"pause", {"Hud", "PausePanel"}, {}},
      {"settings", {"Hud", "SettingPanel"}, {}},
      {"settings, sound off and tilt",
       {"Hud", "SettingPanel"},
       {{settings + "SoundOn", true},
        {settings + "SoundOff", false},
        {settings + "Buttons/Mark", false},
        {settings + "Tilt/Mark", true}}},
      {"complete", {"Hud", "CompletePanel"}, {}},
      {"fail", {"Hud", "FailImg", "FailPanel"}, {}},
      {"loading", {"Hud", "PausePanel", "LoadingPanel"}, {}},
      {"cross-promotion after the last level",
       {"Hud", "CompletePanel", "LoadingPanel", "PromoFullPanel"},
       {}},
      {"coming soon",
       {"Hud", "CompletePanel", "LoadingPanel", "PromoFullPanel", "ComingSoonImg"},
       {}},
  };
  std::vector<engine::SceneObject*> panels;
  for (auto& ch : canvas.children()) panels.push_back(ch.get());
  for (const Look& look : looks)
    layouttest::withLook(w, panels, look, [&] {
      const auto& top = w.object("LevelUI/" + look.panels.back());
      for (glm::vec2 screen : kScreens)
        for (const auto& p : layout.check(*w.engine, canvas, top, screen))
          ADD_FAILURE() << look.name << " at " << layouttest::show(screen) << ": " << p;
    });
}

// The driving controls take fingers by their rectangles, not through buttons, so a HUD button on
// a pedal would press both, and a HUD box or the message over the wheel would hide it.
TEST_F(LevelLayout, TheHudAndTheMessageKeepClearOfTheDrivingControls) {
  const std::vector<std::string> controls = {
      "DrivingControls/Pedals/Gas",       "DrivingControls/Pedals/Brake",
      "DrivingControls/Buttons/Left",     "DrivingControls/Buttons/Right",
      "DrivingControls/WheelGroup/Wheel", "DrivingControls/TiltGroup/TiltHint"};
  std::vector<std::string> hud;
  for (auto& ch : w.object("LevelUI/Hud").children()) hud.push_back(ch->path());
  ASSERT_EQ(hud.size(), 7u) << "time, health, settings, pause, the guide, the horn and the lesson";
  const std::string message = "LevelUI/FadePanel";
  for (glm::vec2 screen : kScreens) {
    SCOPED_TRACE(layouttest::show(screen));
    for (const auto& a : hud) {
      for (const auto& c : controls)
        EXPECT_FALSE(layouttest::overlap(rect(a, screen), rect(c, screen))) << a << " on " << c;
      EXPECT_FALSE(layouttest::overlap(rect(a, screen), rect(message, screen)))
          << "the message covers " << a;
    }
    for (const auto& c : controls)
      EXPECT_FALSE(layouttest::overlap(rect(message, screen), rect(c, screen)))
          << "the message covers " << c;
    // The HUD's pieces sit side by side: the guide between the stats and the buttons covers
    // neither.
    for (std::size_t i = 0; i < hud.size(); ++i)
      for (std::size_t k = i + 1; k < hud.size(); ++k)
        EXPECT_FALSE(layouttest::overlap(rect(hud[i], screen), rect(hud[k], screen)))
            << hud[i] << " on " << hud[k];
  }
}

}  // namespace
