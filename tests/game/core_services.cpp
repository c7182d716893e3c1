// The two small long-lived services: the sound holder and the analytics reporter.
#include "engine/core/Errors.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/soundManager.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;

// Makes four AudioSource children and a soundManager whose fields name them by paths relative to
// its own object. Only bgSound loops and starts by itself.
json soundService() {
  auto source = [](const char* name, bool music) {
    json fields = {{"clip", std::string("sounds/") + name + ".wav"}};
    // update adds these entries beside the clip that is already there; assigning a new object
    // would lose it.
    if (music) fields.update({{"loop", true}, {"playOnCreate", true}, {"volume", 0.7}});
    return json{{"name", name}, {"components", {{{"type", "AudioSource"}, {"fields", fields}}}}};
  };
  return {{"name", "SoundManager"},
          {"components",
           {{{"type", "soundManager"},
             {"fields",
              {{"btnclick", "./btnclick"},
               {"maleAudio", "./maleAudio"},
               {"femaleAudio", "./femaleAudio"},
               {"bgSound", "./bgSound"}}}}}},
          {"children",
           {source("btnclick", false), source("maleAudio", false), source("femaleAudio", false),
            source("bgSound", true)}}};
}

json analyticsService() {
  return {{"name", "AnalyticsManager"}, {"components", {{{"type", "AnalyticsManager"}}}}};
}

// Counts starts, so two calls in a row give 2 even if the first sound has not ended.
int plays(GameWorld& w, const std::string& path) {
  return w.object(path).getComponent<engine::AudioSource>()->plays();
}

TEST(SoundService, ClickFollowsTheSavedSoundFlagButThePassengerCallsDoNot) {
  struct Case {
    const char* name;
    int sound;  // -1: the key is absent
    int clicks;
  };
  // Only the exact value 1 lets the click through: an absent key, 0 and 2 all stay silent. Each
  // case gets its own world, so no play count carries over from the one before.
  for (const Case c :
       {Case{"absent", -1, 0}, Case{"off", 0, 0}, Case{"on", 1, 1}, Case{"two", 2, 0}}) {
    SCOPED_TRACE(c.name);
    GameWorld w;
    if (c.sound >= 0) w.save.setInt("sound", c.sound);
    w.load(json::array({soundService()}));
    auto& sound = *game::soundManager::instance;
    sound.onClickButton();
    sound.maleTaxiAudio();
    sound.femaleTaxiAudio();
    sound.femaleTaxiAudio();
    EXPECT_EQ(plays(w, "SoundManager/btnclick"), c.clicks);
    EXPECT_EQ(plays(w, "SoundManager/maleAudio"), 1);
    EXPECT_EQ(plays(w, "SoundManager/femaleAudio"), 2);
  }
}

TEST(SoundService, MusicStartsByItselfAndOnlyItsVolumeIsSet) {
  GameWorld w;
  w.load(json::array({soundService()}));
  auto* music = w.object("SoundManager/bgSound").getComponent<engine::AudioSource>();
  // No frame has run yet, so the load alone has started the music through playOnCreate.
  EXPECT_EQ(music->plays(), 1);
  EXPECT_TRUE(music->isPlaying());
  game::soundManager::instance->bgSoundVolume(0.5f);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_EQ(music->plays(), 1) << "setting the volume does not restart the music";
}

TEST(SoundService, MissingSourcesAreDroppedSilently) {
  GameWorld w;
  w.load(json::array({{{"name", "SoundManager"}, {"components", {{{"type", "soundManager"}}}}}}));
  // With the key absent the click is silent anyway, as the "absent" case above shows; 1 is needed
  // for the click to get as far as its missing source.
  w.save.setInt("sound", 1);
  auto& sound = *game::soundManager::instance;
  EXPECT_NO_THROW(sound.onClickButton());
  EXPECT_NO_THROW(sound.maleTaxiAudio());
  EXPECT_NO_THROW(sound.femaleTaxiAudio());
  EXPECT_NO_THROW(sound.bgSoundVolume(0.7f));
}

TEST(LongLivedServices, ASceneLoadedAgainBringsCopiesThatRemoveThemselves) {
  GameWorld w;
  // Both scenes carry the two services, so each visit to Menu brings a second pair beside the one
  // that survived from First. MenuOnly is an ordinary object: its count stays at 1 because the
  // copy from the previous visit goes with its scene.
  w.sceneList(
      {{"First", json::array({soundService(), analyticsService()})},
       {"Menu", json::array({soundService(), analyticsService(), {{"name", "MenuOnly"}}})}});
  w.engine->start("First");
  // Plain pointers kept to compare identity. A count of 1 alone could also mean that the newcomer
  // had replaced the original.
  auto* firstSound = game::soundManager::instance.get();
  auto* firstAnalytics = game::AnalyticsManager::Instance.get();
  for (int visit = 0; visit < 3; ++visit) {
    w.engine->loadScene("Menu");
    w.frames(2);
    ASSERT_EQ(w.engine->sceneName(), "Menu");
    EXPECT_EQ(w.countObjects("SoundManager"), 1);
    EXPECT_EQ(w.countObjects("AnalyticsManager"), 1);
    EXPECT_EQ(w.countObjects("MenuOnly"), 1);
    EXPECT_EQ(game::soundManager::instance.get(), firstSound);
    EXPECT_EQ(game::AnalyticsManager::Instance.get(), firstAnalytics);
  }
  // The copies never made a sound: only the first music source ever played.
  EXPECT_EQ(w.backend.plays(), 1);
  // One SoundManager has four sources. Had the copies from the three visits stayed registered,
  // there would be 16.
  EXPECT_EQ(w.audio.sources().size(), 4u);
}

TEST(AnalyticsService, LevelEventsCarryTheSavedLevelAtTheMomentTheyAreSent) {
  GameWorld w;
  w.load(json::array({analyticsService()}));
  auto& a = *game::AnalyticsManager::Instance;
  a.levelStartAnalytics();  // "level" absent: reads 0
  for (int level : {1, 5, 10, 12}) {
    w.save.setInt("level", level);
    a.levelStartAnalytics();
  }
  // The level goes back from 12 to 1, so the names LevelComplete1 and LevelFail1 below show that
  // the value is read again for each event, not remembered from the last start.
  w.save.setInt("level", 1);
  a.levelCompleteAnalytics();
  a.levelFailAnalytics();
  a.generalAnalytics("DoubleCoins");
  a.generalAnalytics("StoreOffer2");
  // The events stand in call order. The level is appended as a plain decimal without padding,
  // while names given to generalAnalytics go through unchanged.
  EXPECT_EQ(sdk::Analytics::eventsThisRun(),
            (std::vector<std::string>{"LevelStart0", "LevelStart1", "LevelStart5", "LevelStart10",
                                      "LevelStart12", "LevelComplete1", "LevelFail1", "DoubleCoins",
                                      "StoreOffer2"}));
}

TEST(AnalyticsService, AFailingSdkLosesTheEventAndNothingElse) {
  GameWorld w;
  w.load(json::array({analyticsService()}));
  sdk::Analytics::shutdown();  // every logEvent now fails
  EXPECT_NO_THROW(game::AnalyticsManager::Instance->levelStartAnalytics());
  EXPECT_NO_THROW(game::AnalyticsManager::Instance->generalAnalytics("PlayBtn"));
  // Had the calls succeeded, the list would hold LevelStart0 and PlayBtn.
  EXPECT_TRUE(sdk::Analytics::eventsThisRun().empty());
}

}  // namespace
