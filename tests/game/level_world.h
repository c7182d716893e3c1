// LevelWorld: a headless level scene for one test. A compact stand-in for "GamePlay": the sound
// and analytics services (the sound one optional), a "Level" object carrying GameManager with
// every panel, text, star, sound, camera and settings mark it names as children ("OrbitCam", the
// camera behind the result panels, ahead of the driving camera "FollowCam"), the countdown on
// "Timer", and a loader that switches on the saved level and hands over the car ("Car", with a
// RigidBody and PlayerCollision). Level 1 holds a two-stage chain: "Levels/L1/Stage1" (its point
// registers it as the current stage) and "Levels/L1/Stage2", switched off. Optionally the ad
// service with the local SDK stand-ins.
//
//   LevelWorld l({.level = 2});
//   l.started();                    // the scene start, then the countdown's first tick
//   l.gm().pauseGame();
//   EXPECT_TRUE(l.shown("Pause"));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/ads/AdSdkHost.h"
#include "game/ads/Ads_Manager.h"
#include "game/config/GameSettings.h"
#include "game/menu/MainMenu.h"
#include "game/mission/GameManager.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/timer.h"
#include "sdk/analytics/Analytics.h"
#include "tests/game/GameWorld.h"
#include "tests/game/settings_marks.h"
#include "tests/support/SceneBuilder.h"

namespace leveltest {

using gametest::json;

struct LevelOptions {
  int level = 1;        // the saved "level"
  int levels = 3;       // levels the scene holds (the loader's Levels)
  int totalLevels = 3;  // MainMenu::totalLevels as the menu left it; 0: the menu never ran
  float timeLeft = 100;
  bool soundService = true;
  bool lowEnd = false;
  bool ads = false;  // the ad service and the SDK stand-ins
  engine::Reachability network = engine::Reachability::wifi;
};

using testsupport::node;
using testsupport::with;

inline const engine::Color kGrey{0.5f, 0.5f, 0.5f, 1.f};  // the stars before any result
inline const engine::Color kSelected{0.f, 1.f, 0.f, 1.f};
inline const engine::Color kDisselected{0.2f, 0.2f, 0.2f, 1.f};
inline json colour(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

inline json levelObject() {
  json children = json::array();
  auto add = [&](json o) { children.push_back(std::move(o)); };
  const json fade = with("Tween", {{"property", "alpha"}, {"duration", 0.5}});
  // Before the driving camera, as in the shipped scene: once on, it is the one that draws.
  add(node("OrbitCam", false, {with("Camera"), with("CameraRotate")}));
  json follow = node("FollowCam", true, json::array(), {node("Inner", true, {with("Camera")})});
  follow["transform"]["position"] = {0, 3, -7};  // behind and above the car at the start
  add(follow);
  add(node("Deco1"));
  add(node("Deco2"));
  for (const char* panel : {"Loading", "Pause", "Complete", "Fail", "Congrats", "FailImg",
                            "ComingSoon", "PromoFull", "Settings"})
    add(node(panel, false));
  add(node("Controls"));
  add(node("Fade", false, {fade}));
  add(node("FadeText", true, {with("TextLabel"), fade}));
  for (const char* t : {"TimerTxt", "HealthTxt", "TotalP", "TotalF", "TotalC", "FailReason"})
    add(node(t, true, {with("TextLabel", {{"text", "?"}})}));
  for (const char* star : {"Star1", "Star2", "Star3"})
    add(node(star, true, {with("Image", {{"color", colour(kGrey)}})}));
  for (const char* sound : {"CompleteAudio", "FailAudio"})
    add(node(sound, true, {with("AudioSource", {{"clip", "sounds/click.wav"}})}));
  for (const char* mark : gametest::kSettingsMarks) add(node(mark));
  for (const char* picture : gametest::kSettingsPictures) add(node(picture, true, {with("Image")}));

  json fields = {
      {"followCam", "./FollowCam"},
      {"followCamInner", "./FollowCam/Inner"},
      {"objectsToDisableInLownEndDevices", {"./Deco1", "./Deco2"}},
      {"loadingPanel", "./Loading"},
      {"pausePanel", "./Pause"},
      {"completePanel", "./Complete"},
      {"failPanel", "./Fail"},
      {"controlPanel", "./Controls"},
      {"fadePanel", "./Fade"},
      {"fadeText", "./FadeText"},
      {"congratsPanel", "./Congrats"},
      {"failimg", "./FailImg"},
      {"timerTxt", "./TimerTxt"},
      {"healthTxt", "./HealthTxt"},
      {"star1", "./Star1"},
      {"star2", "./Star2"},
      {"star3", "./Star3"},
      {"levelcompleteaudio", "./CompleteAudio"},
      {"levelfailaudio", "./FailAudio"},
      {"comingsoonimg", "./ComingSoon"},
      {"totaltxtP", "./TotalP"},
      {"totaltxtF", "./TotalF"},
      {"totaltxtC", "./TotalC"},
      {"promoFullPanel", "./PromoFull"},
      {"orbitCam", "./OrbitCam"},
      {"failReasonTxt", "./FailReason"},
      {"settingPanel", "./Settings"},
  };
  fields.update(gametest::settingsFields(kSelected, kDisselected));
  return node("Level", true, {with("GameManager", fields)}, children);
}

// The loader, the levels (level 1 with its two stages), their start markers and the car.
inline json loaderObjects(int levels) {
  json roots = json::array(), starts = json::array(), refs = json::array(), cubes = json::array();
  for (int i = 1; i <= levels; ++i) {
    const std::string n = std::to_string(i);
    json stages = json::array();
    if (i == 1) {
      stages.push_back(node("Stage1", true, json::array(),
                            {node("Point", true,
                                  {with("PickPoint", {{"deactiveObj", "Levels/L1/Stage1"},
                                                      {"nextpoint", "Levels/L1/Stage2"}})})}));
      stages.push_back(
          node("Stage2", false, json::array(),
               {node("Point", true, {with("PickPoint", {{"deactiveObj", "Levels/L1/Stage2"}})})}));
    }
    roots.push_back(node("L" + n, false, json::array(), stages));
    refs.push_back("Levels/L" + n);
    starts.push_back(node("S" + n));
    cubes.push_back("Starts/S" + n);
  }
  json car = node("Car", false, {with("RigidBody"), with("PlayerCollision")});
  car["tag"] = "Player";
  return json::array(
      {node("Loader", true,
            {with("Levelloading",
                  {{"Levels", refs}, {"Players", {"Players/Car"}}, {"startCubes", cubes}})}),
       node("Levels", true, json::array(), roots), node("Starts", true, json::array(), starts),
       node("Players", true, json::array(), {car})});
}

inline json soundService() {
  auto source = [](const char* name) {
    return node(name, true, {with("AudioSource", {{"clip", "sounds/click.wav"}})});
  };
  return node("SoundManager", true,
              {with("soundManager", {{"btnclick", "./btnclick"}, {"bgSound", "./bgSound"}})},
              {source("btnclick"), source("bgSound")});
}

class LevelWorld {
 public:
  explicit LevelWorld(LevelOptions o = {}) {
    // Run-wide values that outlive a scene: set for this level, given back when it ends.
    game::MainMenu::totalLevels = o.totalLevels;
    game::Ads_Manager::isLowEndDevice = o.lowEnd;
    w.platform.setReachability(o.network);
    w.save.setInt("level", o.level);
    w.save.setInt("player", 0);
    w.save.setInt("sound", 1);
    json objects = json::array();
    if (o.soundService) objects.push_back(soundService());
    objects.push_back(node("AnalyticsManager", true, {with("AnalyticsManager")}));
    if (o.ads) {
      game::installGameSettings(
          game::loadGameSettings(gametest::fs::path(TAXI_SOURCE_DIR) / game::kGameSettingsFile));
      host = std::make_unique<game::AdSdkHost>(*w.engine, game::gameSettings().localAds, true);
      objects.push_back(node("ads", true, {with("Ads_Manager")}));
    }
    objects.push_back(levelObject());
    objects.push_back(node("Timer", true, {with("timer", {{"timeLeft", o.timeLeft}})}));
    for (auto& root : loaderObjects(o.levels)) objects.push_back(root);
    w.sceneList({{"Start", json::array()}, {"MainMenu", json::array()}, {"GamePlay", objects}});
    w.engine->start("GamePlay");
  }
  ~LevelWorld() {
    game::MainMenu::totalLevels = totalLevelsBefore_;
    game::Ads_Manager::isLowEndDevice = lowEndBefore_;
    engine::VehicleSettings::mobileControllerMode = modeBefore_;
    host.reset();  // the SDK threads stop before the engine goes
  }

  game::GameManager& gm() const { return *game::GameManager::instance; }
  game::timer& countdown() const { return *game::timer::instance; }
  engine::SceneObject& at(const std::string& child) const { return w.object("Level/" + child); }
  bool shown(const std::string& child) const { return at(child).activeSelf(); }
  std::string text(const std::string& child) const {
    return at(child).getComponent<engine::TextLabel>()->text;
  }
  engine::Color tint(const std::string& child) const {
    return at(child).getComponent<engine::Image>()->color;
  }
  int plays(const std::string& child) const {
    return at(child).getComponent<engine::AudioSource>()->plays();
  }
  int clicks() const {
    return w.object("SoundManager/btnclick").getComponent<engine::AudioSource>()->plays();
  }
  engine::SceneObject& car() const { return w.object("Players/Car"); }
  bool carStopped() const { return car().getComponent<engine::RigidBody>()->isKinematic(); }
  void hits(int n) const { car().getComponent<game::PlayerCollision>()->failIndex = n; }
  int saved(const std::string& key) const { return w.save.getInt(key); }
  std::vector<std::string> events() const { return sdk::Analytics::eventsThisRun(); }
  double now() const { return w.engine->time().time; }
  // Frames at 60 a second for s seconds of game time from now.
  void seconds(double s) { w.runUntil(now() + s); }
  // The scene start (the first frame) and the countdown's first tick, 0.2 s later.
  void started() {
    w.frames(1);
    seconds(0.2);
  }

  int totalLevelsBefore_ = game::MainMenu::totalLevels;
  bool lowEndBefore_ = game::Ads_Manager::isLowEndDevice;
  int modeBefore_ = engine::VehicleSettings::mobileControllerMode;
  gametest::GameWorld w;
  std::unique_ptr<game::AdSdkHost> host;
};

}  // namespace leveltest
