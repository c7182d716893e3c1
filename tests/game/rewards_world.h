// DayWorld: a headless menu scene holding the menu controller and the two daily reward screens.
//
// The menu is menu_world.h's stand-in; beside it a "Calendar" object carries DailyReward and a
// "Popup" object DailyRewardReward, each with its panel (hidden, as the scene starts), seven day
// elements and its buttons as children. Calendar day k is "Calendar/Panel/DayK" (its claimable
// look, four children "Part0".."Part3"), "Calendar/Panel/OffK" (not claimable) and
// "Calendar/Panel/TagK" (video mark); the popup's day k is "Popup/Panel/DayK" (one child
// "Part0", hidden) with "Popup/Panel/LockK".
//
//   DayWorld d;                 // loaded; set keys, clock and network before started()
//   d.started();                // the scene starts and 0.1 s passes
//   d.calendar().claimReward(1);
//
// Each new world starts a new run of the app (the calendar's run-wide gameStart cleared).
// newRun() and nextVisit() load the menu again, as a restarted app or a return from a level.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "game/rewards/DailyReward.h"
#include "game/rewards/DailyRewardReward.h"
#include "tests/game/menu_world.h"

namespace daytest {

using gametest::json;
using menutest::button;
using menutest::node;
using SysTime = std::chrono::system_clock::time_point;

// 2026-01-DD at hh:mm UTC.
inline SysTime jan(int day, int hour = 12, int minute = 0) {
  using namespace std::chrono;
  return sys_days{year{2026} / January / day} + hours{hour} + minutes{minute};
}

inline json sound(const std::string& name) {
  return node(name, true, {{{"type", "AudioSource"}, {"fields", {{"clip", "sounds/click.wav"}}}}});
}

inline json calendarObject() {
  json panel = json::array();
  json rewards = json::array(), off = json::array(), tags = json::array();
  for (int k = 1; k <= 7; ++k) {
    const std::string n = std::to_string(k);
    json parts = json::array();
    for (int c = 0; c < 4; ++c) parts.push_back(node("Part" + std::to_string(c)));
    panel.push_back(node("Day" + n, false, json::array(), parts));
    panel.push_back(node("Off" + n, true));
    panel.push_back(node("Tag" + n, false));
    rewards.push_back("./Panel/Day" + n);
    off.push_back("./Panel/Off" + n);
    tags.push_back("./Panel/Tag" + n);
  }
  panel.push_back(button("WatchAd", true));
  panel.push_back(button("WatchNext", false));
  const json fields = {{"rewards", rewards},
                       {"disableRewards", off},
                       {"adTag", tags},
                       {"rewardswatchAD", "./Panel/WatchAd"},
                       {"watchadnext", "./Panel/WatchNext"},
                       {"dailyrewardPanel", "./Panel"},
                       {"rewardsound", "./Sound"}};
  return node("Calendar", true, {{{"type", "DailyReward"}, {"fields", fields}}},
              {node("Panel", false, json::array(), panel), sound("Sound")});
}

inline json popupObject() {
  json panel = json::array();
  json rewards = json::array(), locks = json::array();
  for (int k = 1; k <= 7; ++k) {
    const std::string n = std::to_string(k);
    panel.push_back(node("Day" + n, false, json::array(), {node("Part0", false)}));
    panel.push_back(node("Lock" + n, true));
    rewards.push_back("./Panel/Day" + n);
    locks.push_back("./Panel/Lock" + n);
  }
  panel.push_back(button("Claim", true));
  panel.push_back(button("Watch", false));
  const json fields = {{"rewards", rewards},
                       {"locks", locks},
                       {"rewardswatchAD", "./Panel/Watch"},
                       {"claimBtn", "./Panel/Claim"},
                       {"dailyrewardPanel", "./Panel"},
                       {"rewardsound", "./Sound"}};
  return node("Popup", true, {{{"type", "DailyRewardReward"}, {"fields", fields}}},
              {node("Panel", false, json::array(), panel), sound("Sound")});
}

struct DayOptions {
  bool ads = false;  // the ad service and the SDK stand-ins, videos loaded by started()
  engine::Reachability network = engine::Reachability::wifi;
  bool calendar = true;
  bool popup = true;
};

class DayWorld {
 public:
  explicit DayWorld(DayOptions o = {}) : ads_(o.ads) {
    engine::VehicleSettings::mobileControllerMode = -1;
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
    game::DailyReward::gameStart = false;  // a new run of the app
    game::installGameSettings(menutest::shippedSettings());
    w.platform.setReachability(o.network);
    json objects = json::array({menutest::soundService(),
                                node("AnalyticsManager", true, {{{"type", "AnalyticsManager"}}})});
    if (o.ads) {
      host = std::make_unique<game::AdSdkHost>(*w.engine, game::gameSettings().localAds, true);
      objects.push_back(node("ads", true, {{{"type", "Ads_Manager"}}}));
    }
    objects.push_back(menutest::menuObject(8));
    if (o.calendar) objects.push_back(calendarObject());
    if (o.popup) objects.push_back(popupObject());
    w.sceneList({{"MainMenu", objects}, {"GamePlay", json::array()}});
    w.engine->start("MainMenu");
  }
  ~DayWorld() {
    engine::VehicleSettings::mobileControllerMode = modeBefore_;
    host.reset();
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
    game::DailyReward::gameStart = false;
  }

  // The scene start and the menu's second step; with the ad service, its first videos loaded.
  void started() { seconds(ads_ ? 1.5 : 0.2); }
  void seconds(double s) { w.frames(static_cast<int>(s * 60 + 0.5)); }
  // The menu loaded again in this run (back from a level): the calendar's first check is done.
  void nextVisit() {
    w.engine->loadScene("MainMenu");
    seconds(0.2);
  }
  // The app started again: a new run, the same saved state.
  void newRun() {
    game::DailyReward::gameStart = false;
    nextVisit();
  }
  void clock(SysTime utc, int offsetMinutes = 0) {
    w.platform.setClock(utc);
    w.platform.setUtcOffsetMinutes(offsetMinutes);
  }

  game::DailyReward& calendar() const { return *game::DailyReward::instance; }
  game::DailyRewardReward& popup() const { return *game::DailyRewardReward::instance; }
  bool shown(const std::string& path) const { return w.object(path).activeSelf(); }
  // Which of the seven elements "Prefix1".."Prefix7" under `panel` are switched on, as "0100000".
  std::string days(const std::string& panel, const std::string& prefix) const {
    std::string out;
    for (int k = 1; k <= 7; ++k) out += shown(panel + "/" + prefix + std::to_string(k)) ? '1' : '0';
    return out;
  }
  bool interactable(const std::string& path) const {
    return w.object(path).getComponent<engine::Button>()->interactable;
  }
  int plays(const std::string& soundPath) const {
    return w.object(soundPath).getComponent<engine::AudioSource>()->plays();
  }
  int saved(const std::string& key) const { return w.save.getInt(key); }
  std::string text(const std::string& key) const { return w.save.getText(key); }
  bool has(const std::string& key) const { return w.save.hasKey(key); }
  std::string coinDisplay() const {
    return w.object("Menu/Coins").getComponent<engine::TextLabel>()->text;
  }

  // The ad service: the reward pending, and playing the video on show to its end (the reward
  // arrives 0.2 s later).
  game::VideoCondition pending() const { return game::Ads_Manager::Instance->videoCondition; }
  bool videoShowing() const { return host->ads().showingSource() != sdk::ads::AdSource::none; }
  bool finishVideo() {
    const bool shown = host->ads().finishShowing();
    seconds(0.3);
    return shown;
  }

 private:
  bool ads_;
  int modeBefore_ = engine::VehicleSettings::mobileControllerMode;

 public:
  gametest::GameWorld w;
  std::unique_ptr<game::AdSdkHost> host;
};

}  // namespace daytest
