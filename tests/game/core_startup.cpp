// The first scene's timed start-up: the ad service switched on at 0.3 s, the menu at 3 s.
#include "engine/core/Script.h"
#include "tests/game/GameWorld.h"

// The real ad service sits on `ads`, stored disabled; with no SDK installed its start-up fails
// inside its own guards, which is all this test needs of it.

namespace {

using gametest::GameWorld;
using gametest::json;

json firstScene(bool withAds) {
  json objects = json::array();
  objects.push_back({{"name", "SplashLoading"},
                     {"components", {{{"type", "splashLoading"}, {"fields", {{"ads", "ads"}}}}}}});
  if (withAds)
    objects.push_back(
        {{"name", "ads"}, {"components", {{{"type", "Ads_Manager"}, {"enabled", false}}}}});
  return objects;
}

class StartUp : public ::testing::Test {
 protected:
  void launch(bool withAds) {
    w.sceneList({{"First", firstScene(withAds)}, {"MainMenu", json::array({{{"name", "Menu"}}})}});
    w.engine->setTimeScale(0);  // whatever the last run left, the start-up sets normal speed
    w.engine->start("First");
  }
  GameWorld w;
};

TEST_F(StartUp, AdsAtThreeTenthsOfASecondAndTheMenuAtThreeSeconds) {
  launch(true);
  w.frames(1);  // frozen until the start-up sets normal speed: its delays count from 0 s
  EXPECT_EQ(w.engine->time().timeScale, 1);
  EXPECT_EQ(w.engine->time().time, 0);
  engine::Component& ads = w.object("ads").component("Ads_Manager");
  w.runUntil(0.3 - 1.0 / 60);
  EXPECT_FALSE(ads.enabled()) << "not before 0.3 s";
  w.frames(1);  // 0.3 s
  EXPECT_TRUE(ads.enabled());
  EXPECT_NEAR(w.engine->time().time, 0.3, 1e-6);

  w.runUntil(3.0 - 1.0 / 60);
  EXPECT_EQ(w.engine->sceneName(), "First") << "not before 3 s";
  w.frames(1);  // 3 s: the menu is asked for, in the background
  EXPECT_EQ(w.engine->sceneName(), "First");
  EXPECT_TRUE(w.engine->sceneChangePending());
  w.frames(1);  // it replaces the first scene as the next frame begins
  EXPECT_EQ(w.engine->sceneName(), "MainMenu");
  EXPECT_NE(w.engine->find("Menu"), nullptr);
}

TEST_F(StartUp, TheMenuComesWhateverTheAdServiceIsDoing) {
  launch(false);  // no ad service in the scene at all: enabling it fails silently
  w.runUntil(3.0 + 2.0 / 60);
  EXPECT_EQ(w.engine->sceneName(), "MainMenu");
  for (const auto& line : w.platform.logLines())
    EXPECT_EQ(line.find("[script]"), std::string::npos) << "a failure escaped its guard: " << line;
}

TEST(StartUpScenes, TheSceneListPutsTheMenuAtPositionOne) {
  GameWorld w;
  const auto list =
      engine::loadSceneList(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/scenes.json");
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[1].name, "MainMenu");
  bool gamePlay = false;
  for (auto& s : list) {
    gamePlay = gamePlay || s.name == "GamePlay";
    EXPECT_NO_THROW(engine::loadSceneFile(s.file)) << s.file;
  }
  EXPECT_TRUE(gamePlay);
}

}  // namespace
