#include "game/core/splashLoading.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(splashLoading) {
  d.field("ads", &splashLoading::ads);
  d.op("callAds", &splashLoading::callAds);
  d.op("loadMain", &splashLoading::loadMain);
}

void splashLoading::onSceneStart() {
  guard([&] { object().engine().setTimeScale(1); });
  guard([&] {
    schedule(&splashLoading::callAds, 0.3);
    schedule(&splashLoading::loadMain, 3.0);
  });
}

void splashLoading::callAds() {
  // Enabling the component runs the ad service's scene start; nothing waits for it.
  guard([&] { ads->component("Ads_Manager").setEnabled(true); });
}

void splashLoading::loadMain() {
  guard([&] { object().engine().loadSceneInBackground(1); });
}

}  // namespace game
