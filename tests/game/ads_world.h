// AdsWorld: a headless game with the ad service on its `ads` object, the local ad SDK stand-ins
// plugged into the engine and every reward routed to a counter of its own. The settings are the
// shipped config/game_settings.json, optionally edited by the test.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/AdSdkHost.h"
#include "game/ads/Ads_Manager.h"
#include "game/ads/RewardRoutes.h"
#include "game/config/GameSettings.h"
#include "tests/game/GameWorld.h"

namespace adstest {

using game::VideoCondition;
using gametest::json;
using Lines = std::vector<std::string>;

inline game::GameSettings shippedSettings() {
  return game::loadGameSettings(gametest::fs::path(TAXI_SOURCE_DIR) / game::kGameSettingsFile);
}

struct AdsOptions {
  engine::Reachability network = engine::Reachability::wifi;
  int memoryMB = 4096;
  // Headless runs wait for the SDK threads once a frame; the thread test leaves them free.
  bool waitForDelivery = true;
  std::function<void(game::GameSettings&)> edit = nullptr;
};

class AdsWorld {
 public:
  explicit AdsWorld(AdsOptions o = {}) {
    game::GameSettings s = shippedSettings();
    if (o.edit) o.edit(s);
    game::installGameSettings(s);
    w.platform.setReachability(o.network);
    w.platform.setSystemMemoryMB(o.memoryMB);
    host = std::make_unique<game::AdSdkHost>(*w.engine, s.localAds, o.waitForDelivery);
    for (auto& [name, c] : game::videoConditionNames())
      if (c != VideoCondition::none) game::RewardRoutes::set(c, [this, c = c] { ++grants[c]; });
  }
  ~AdsWorld() {
    host.reset();  // the SDK threads stop before the engine goes
    game::RewardRoutes::clearAll();
  }

  static json serviceObject() {
    return {{"name", "ads"}, {"components", {{{"type", "Ads_Manager"}, {"enabled", false}}}}};
  }
  // Loads a scene with the service stored disabled, then switches it on as the first scene
  // does; its start-up runs in the next frame.
  void start() {
    w.load(json::array({serviceObject()}));
    w.object("ads").component("Ads_Manager").setEnabled(true);
    w.frames(1);
  }
  game::Ads_Manager& service() const { return *game::Ads_Manager::Instance; }
  sdk::ads::LocalAds& sdk() const { return host->ads(); }

  void seconds(double s) { w.frames(static_cast<int>(std::lround(s * 60))); }
  // What a screen does: writes the reward it wants, then asks for a video.
  void request(VideoCondition c) {
    service().videoCondition = c;
    service().ShowRewardedVideoAd();
  }
  int granted(VideoCondition c) const {
    auto it = grants.find(c);
    return it == grants.end() ? 0 : it->second;
  }
  int totalGrants() const {
    int n = 0;
    for (auto& [c, k] : grants) n += k;
    return n;
  }
  VideoCondition pending() const { return service().videoCondition.load(); }
  int logged(const std::string& line) const {
    auto lines = w.platform.logLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // The SDK calls that start with `prefix` ("loadRewardedInterstitial").
  int calls(const std::string& prefix) const {
    int n = 0;
    for (auto& c : sdk().calls()) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  gametest::GameWorld w;
  std::map<VideoCondition, int> grants;
  std::unique_ptr<game::AdSdkHost> host;
};

}  // namespace adstest
