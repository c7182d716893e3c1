// VideoNetwork: the interface of a video-only ad network, as the ad service uses it. Once
// initialised the network fetches and caches its own videos; the game only asks whether a
// placement is ready and shows it with a result callback.
#pragma once

#include <functional>
#include <string>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

struct ShowOptions {
  std::function<void(ShowResult)> resultCallback;
};

class VideoNetwork {
 public:
  virtual ~VideoNetwork() = default;

  virtual bool isSupported() = 0;
  virtual bool isInitialized() = 0;
  // Throws std::invalid_argument for a game identifier the network cannot use.
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool isReady(const std::string& placementId) = 0;
  // Shows the placement; options.resultCallback gets how it ended (failed at once when nothing
  // is ready).
  virtual void show(const std::string& placementId, ShowOptions options) = 0;
};

}  // namespace sdk::ads
