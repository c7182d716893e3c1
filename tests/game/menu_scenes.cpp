// The shipped first scene, as the game loads it: every reference resolves, and the splash shows
// a bar that fills over the three seconds before the menu.
#include "engine/anim/AnimationSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::fs::path;

path sourceDir() { return path(TAXI_SOURCE_DIR); }

class ShippedScenes : public ::testing::Test {
 protected:
  ShippedScenes() {
    w.engine->addModule(&animation);
    w.engine->setSceneList(engine::loadSceneList(sourceDir() / "scenes/scenes.json"));
  }
  void expectNoSceneWarnings() {
    for (const auto& line : w.platform.logLines())
      EXPECT_EQ(line.find("[scene]"), std::string::npos) << line;
  }

  GameWorld w;
  engine::AnimationSystem animation{*w.engine};
};

TEST_F(ShippedScenes, TheSplashShowsItsBarFillingUntilTheMenuComes) {
  w.engine->start("Startup");
  expectNoSceneWarnings();
  // The services and the start-up objects the first scene has always had.
  for (const char* name : {"SplashLoading", "ads", "SoundManager", "AnalyticsManager"})
    EXPECT_NE(w.engine->find(name), nullptr) << name;
  ASSERT_NE(w.object("SplashCanvas").getComponent<engine::Canvas>(), nullptr)
      << "without a canvas nothing of the splash is drawn";

  auto& fill = *w.object("SplashCanvas/Bar/Fill").getComponent<engine::Image>();
  w.frames(1);
  EXPECT_LT(fill.fillAmount, 0.05f);
  w.runUntil(1.5);
  EXPECT_NEAR(fill.fillAmount, 0.5f, 0.05f);
  w.runUntil(3.0 - 1.0 / 60);
  EXPECT_GT(fill.fillAmount, 0.95f);
  EXPECT_EQ(w.engine->sceneName(), "Startup");
  w.runUntil(3.0 + 2.0 / 60);
  EXPECT_EQ(w.engine->sceneName(), "MainMenu") << "full as the menu takes over";
}

}  // namespace
