// AdSdkHost: plugs this build's local ad SDK stand-ins (sdk/ads/LocalAds.h) into the engine.
//
// The app makes one after the engine and destroys it before the engine:
//
//   adsHost_ = std::make_unique<game::AdSdkHost>(*engine_, game::gameSettings().localAds,
//                                                /*waitForDelivery=*/options_.headless);
//
// It installs the two SDKs where the ad service finds them, hands main-loop delivery to the
// engine's postToMain, and once a frame (step 1, after the posted calls) moves the stand-ins'
// clock by the frame's real time. With waitForDelivery it then also waits until the SDK threads
// have delivered everything, so that headless runs repeat exactly; the window leaves them free.
#pragma once

#include <memory>

#include "engine/core/Engine.h"
#include "sdk/ads/LocalAds.h"

namespace game {

class AdSdkHost final : public engine::EngineModule {
 public:
  AdSdkHost(engine::Engine& engine, const sdk::ads::LocalAdsSettings& settings,
            bool waitForDelivery);
  ~AdSdkHost() override;
  AdSdkHost(const AdSdkHost&) = delete;
  AdSdkHost& operator=(const AdSdkHost&) = delete;

  // The stand-ins, for the driver's ad commands and the window's video presenter.
  sdk::ads::LocalAds& ads() { return *ads_; }

  void input() override;

 private:
  engine::Engine& engine_;
  const bool waitForDelivery_;
  std::unique_ptr<sdk::ads::LocalAds> ads_;
};

}  // namespace game
