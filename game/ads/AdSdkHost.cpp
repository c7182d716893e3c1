/*
 * Ties the life of the local ad SDKs to this object and drives their clock from the engine's
 * frames.
 */
#include "game/ads/AdSdkHost.h"

#include "sdk/ads/AdSdks.h"

namespace game {

AdSdkHost::AdSdkHost(engine::Engine& engine, const sdk::ads::LocalAdsSettings& settings,
                     bool waitForDelivery)
    : engine_(engine), waitForDelivery_(waitForDelivery) {
  ads_ = std::make_unique<sdk::ads::LocalAds>(
      settings, [e = &engine](sdk::ads::Delivery::Task t) { e->postToMain(std::move(t)); });
  sdk::ads::installAdSdks(&ads_->advertising(), &ads_->video());
  engine_.addModule(this);
}

AdSdkHost::~AdSdkHost() {
  engine_.removeModule(this);
  // The installed pointers lead into ads_, so they are withdrawn before it is destroyed.
  sdk::ads::removeAdSdks();
  ads_.reset();  // joins the SDK threads: nothing reaches the engine after this
}

void AdSdkHost::input() {
  ads_->advance(engine_.time().unscaledDeltaTime);
  if (waitForDelivery_) ads_->drain();
}

}  // namespace game
