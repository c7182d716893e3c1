// MenuWorld: a headless menu scene for one test. A compact stand-in for "MainMenu": the sound and
// analytics services, and one "Menu" object carrying MainMenu with every panel, button, text and
// list it names as children, set up as the real scene starts (only the main panel up, car 0 on
// show with its select and next buttons, level 1 playable, the rest locked). Optionally the ad
// service with the local SDK stand-ins, online or not.
//
//   MenuWorld m;            // loaded; the scene start runs in the first frame
//   m.frames(1);
//   m.menu().openGaragePanel();
//   EXPECT_TRUE(m.shown("Garage"));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/ads/AdSdkHost.h"
#include "game/ads/Ads_Manager.h"
#include "game/config/GameSettings.h"
#include "game/menu/DailyScreens.h"
#include "game/menu/MainMenu.h"
#include "tests/game/GameWorld.h"
#include "tests/game/settings_marks.h"
#include "tests/support/SceneBuilder.h"

namespace menutest {

using gametest::json;

inline game::GameSettings shippedSettings() {
  return game::loadGameSettings(gametest::fs::path(TAXI_SOURCE_DIR) / game::kGameSettingsFile);
}

struct MenuOptions {
  int levels = 8;    // level slots: entries of lockedLevel and unlockedLevel
  bool ads = false;  // the ad service and the SDK stand-ins
  engine::Reachability network = engine::Reachability::wifi;
  engine::AudioBackend* backend = nullptr;  // another audio backend than the counting one
};

using testsupport::node;
inline json text(const std::string& name) {
  return node(name, true, {{{"type", "TextLabel"}, {"fields", {{"text", "?"}}}}});
}
inline json button(const std::string& name, bool active) {
  return node(name, active, {{{"type", "Button"}}});
}
inline json image(const std::string& name) {
  return node(name, true, {{{"type", "Image"}, {"fields", {{"color", "#ffffffff"}}}}});
}

inline json soundService() {
  auto source = [](const char* name) {
    return node(name, true,
                {{{"type", "AudioSource"}, {"fields", {{"clip", "sounds/click.wav"}}}}});
  };
  return node("SoundManager", true,
              {{{"type", "soundManager"},
                {"fields", {{"btnclick", "./btnclick"}, {"bgSound", "./bgSound"}}}}},
              {source("btnclick"), source("bgSound")});
}

inline constexpr int kCars = 6;
inline const std::vector<int> kPrices{0, 500, 1000, 2000, 3000, 5000};
inline const engine::Color kSelected{0.f, 1.f, 0.f, 1.f};
inline const engine::Color kDisselected{0.5f, 0.5f, 0.5f, 1.f};

// The menu object with its children; every reference is relative to it ("./Garage").
inline json menuObject(int levels) {
  json children = json::array();
  auto add = [&](json o) { children.push_back(std::move(o)); };
  auto many = [&](const std::string& prefix, int n, int from, auto visible) {
    json refs = json::array();
    for (int i = 0; i < n; ++i) {
      const std::string name = prefix + std::to_string(i + from);
      add(node(name, visible(i)));
      refs.push_back("./" + name);
    }
    return refs;
  };

  add(node("Main", true, json::array(),
           {node("BottomBar", true,
                 {{{"type", "Tween"},
                   {"fields",
                    {{"property", "position"},
                     {"from", {0, -120, 0}},
                     {"to", {0, 0, 0}},
                     {"duration", 0.5}}}}})}));
  for (const char* panel : {"Garage", "GarageCamera", "ModeSelection", "LevelSelection", "Loading",
                            "Store", "CoinsPage", "Quit", "Settings"})
    add(node(panel, false));
  add(node("CoinsWarning", true));
  for (const char* t : {"Coins", "PurchaseText", "AdCars", "UnlockCarAdText"}) add(text(t));
  add(button("Purchase", false));
  add(button("PurchaseAds", false));
  add(button("Select", true));
  add(button("CarBack", false));
  add(button("CarNext", true));
  const json cars = many("Car", kCars, 0, [](int i) { return i == 0; });
  const json specs = many("Specs", kCars, 0, [](int i) { return i == 0; });
  const json pages = many("Page", 2, 0, [](int i) { return i == 0; });
  const json playable = many("Play", levels, 1, [](int i) { return i == 0; });
  const json locked = many("Lock", levels, 1, [](int i) { return i != 0; });
  json adCoins = json::array();
  for (int k = 1; k <= 4; ++k) {
    add(text("AdCoins" + std::to_string(k)));
    adCoins.push_back("./AdCoins" + std::to_string(k));
  }
  for (const char* mark : gametest::kSettingsMarks) add(node(mark, true));
  for (const char* picture : gametest::kSettingsPictures) add(image(picture));

  json fields = {
      {"mainPanel", "./Main"},
      {"garagePanel", "./Garage"},
      {"camera", "./GarageCamera"},
      {"modeSelectionPanel", "./ModeSelection"},
      {"levelSelectionPanel", "./LevelSelection"},
      {"loadingPanel", "./Loading"},
      {"storePanel", "./Store"},
      {"coinsPanel", "./CoinsPage"},
      {"settingPanel", "./Settings"},
      {"quitPanel", "./Quit"},
      {"coinsWarning", "./CoinsWarning"},
      {"bottombar", "./Main/BottomBar"},
      {"coins", "./Coins"},
      {"purchasetext", "./PurchaseText"},
      {"adCars", "./AdCars"},
      {"unlockcaradtext", "./UnlockCarAdText"},
      {"purchasebtn", "./Purchase"},
      {"purchaseAdsBtn", "./PurchaseAds"},
      {"selectbtn", "./Select"},
      {"carBackBtn", "./CarBack"},
      {"carNectBtn", "./CarNext"},
      {"cars", cars},
      {"carsSpecs", specs},
      {"carPrice", kPrices},
      {"levelsPanel", pages},
      {"lockedLevel", playable},
      {"unlockedLevel", locked},
      {"adCoins", adCoins},
  };
  fields.update(gametest::settingsFields(kSelected, kDisselected));
  return node("Menu", true, {{{"type", "MainMenu"}, {"fields", fields}}}, children);
}

class MenuWorld {
 public:
  explicit MenuWorld(MenuOptions o = {}) {
    // Run-wide switches that outlive a scene: start each test from values the menu must change,
    // and give the package's mode back afterwards for the tests that follow.
    engine::VehicleSettings::mobileControllerMode = -1;
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
    game::installGameSettings(shippedSettings());
    w.platform.setReachability(o.network);
    if (o.backend) {
      w.engine.reset();
      ownAudio_ = std::make_unique<engine::AudioSystem>(*o.backend);
      w.engine = std::make_unique<engine::Engine>(
          engine::EngineServices{&w.platform, &w.save, ownAudio_.get()});
    }
    json objects = json::array(
        {soundService(), node("AnalyticsManager", true, {{{"type", "AnalyticsManager"}}})});
    if (o.ads) {
      host = std::make_unique<game::AdSdkHost>(*w.engine, game::gameSettings().localAds, true);
      objects.push_back(node("ads", true, {{{"type", "Ads_Manager"}}}));
    }
    objects.push_back(menuObject(o.levels));
    w.sceneList({{"MainMenu", objects}, {"GamePlay", json::array()}});
    w.engine->start("MainMenu");
  }
  ~MenuWorld() {
    engine::VehicleSettings::mobileControllerMode = modeBefore_;
    host.reset();  // the SDK threads stop before the engine goes
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
  }

  game::MainMenu& menu() const { return *game::MainMenu::instance; }
  engine::AudioSystem& audio() const { return w.engine->audio(); }
  engine::SceneObject& at(const std::string& child) const { return w.object("Menu/" + child); }
  bool shown(const std::string& child) const { return at(child).activeSelf(); }
  std::string text(const std::string& child) const {
    return at(child).getComponent<engine::TextLabel>()->text;
  }
  engine::Color tint(const std::string& child) const {
    return at(child).getComponent<engine::Image>()->color;
  }
  int clicks() const {
    return w.object("SoundManager/btnclick").getComponent<engine::AudioSource>()->plays();
  }
  int saved(const std::string& key) const { return w.save.getInt(key); }
  bool has(const std::string& key) const { return w.save.hasKey(key); }
  void frames(int n) { w.frames(n); }
  void seconds(double s) { w.frames(static_cast<int>(s * 60 + 0.5)); }
  // Runs a declared operation as a button would: "NextCar", "levelOpen 7", "tiltControl true".
  void call(const std::string& line) {
    const auto space = line.find(' ');
    const std::string name = line.substr(0, space);
    const auto* op = menu().type().op(name);
    if (!op) throw std::runtime_error("MainMenu has no operation " + name);
    engine::OpArg arg;
    if (space != std::string::npos) {
      if (auto error = engine::OpArg::fromWord(line.substr(space + 1), op->arg, arg))
        throw std::runtime_error(line + ": " + *error);
    }
    op->invoke(menu(), arg);
  }
  // The scene start and the second start step 0.1 s later.
  void started() { seconds(0.2); }

  // The ad service: the reward it was asked for, and whether a video is on screen.
  game::VideoCondition pending() const { return game::Ads_Manager::Instance->videoCondition; }
  bool videoShowing() const { return host->ads().showingSource() != sdk::ads::AdSource::none; }

  int modeBefore_ = engine::VehicleSettings::mobileControllerMode;
  std::unique_ptr<engine::AudioSystem> ownAudio_;  // outlives the engine in w
  gametest::GameWorld w;
  std::unique_ptr<game::AdSdkHost> host;
};

}  // namespace menutest
