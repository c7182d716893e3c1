// AdSdks: where the game finds the two ad SDKs. The app installs them once at start (the local
// stand-ins of LocalAds.h in this build) and removes them before it shuts them down; the ad service
// asks for them each time it needs one, so that a missing SDK is a failure its guards drop.
//
// Safe from any thread: the ad service reloads from an SDK's delivery thread.
#pragma once

#include "sdk/ads/AdvertisingSdk.h"
#include "sdk/ads/VideoNetwork.h"

namespace sdk::ads {

// Either may be null (nothing installed). Installing again replaces the previous pair.
void installAdSdks(AdvertisingSdk* advertising, VideoNetwork* video);
void removeAdSdks();

// The installed SDK; throws std::runtime_error when none is installed.
AdvertisingSdk& advertisingSdk();
VideoNetwork& videoNetwork();

}  // namespace sdk::ads
