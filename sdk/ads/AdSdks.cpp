/*
 * Holds two process-wide pointers, without owning what they point to, for getters that read them
 * on each call.
 */
#include "sdk/ads/AdSdks.h"

#include <atomic>
#include <stdexcept>

namespace sdk::ads {

namespace {
std::atomic<AdvertisingSdk*> gAdvertising{nullptr};
std::atomic<VideoNetwork*> gVideo{nullptr};
}  // namespace

void installAdSdks(AdvertisingSdk* advertising, VideoNetwork* video) {
  gAdvertising.store(advertising);
  gVideo.store(video);
}

void removeAdSdks() { installAdSdks(nullptr, nullptr); }

AdvertisingSdk& advertisingSdk() {
  // Loaded once, so the null test and the returned reference use the same pointer even if another
  // thread replaces it meanwhile.
  if (auto* p = gAdvertising.load()) return *p;
  throw std::runtime_error("ads: no advertising SDK is installed");
}

VideoNetwork& videoNetwork() {
  if (auto* p = gVideo.load()) return *p;
  throw std::runtime_error("ads: no video ad network is installed");
}

}  // namespace sdk::ads
