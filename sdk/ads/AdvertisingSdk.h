// AdvertisingSdk: the interface of a mobile advertising SDK with rewarded and rewarded
// interstitial formats, as the ad service (game/ads/Ads_Manager.h) uses it.
//
// The shape follows the SDKs of this kind: initialisation completes later, loads complete later,
// and every outcome arrives as an event or a callback, possibly on a thread of the SDK's own.
// The only implementation in this build is the local stand-in (LocalAds.h); a real SDK would be
// fitted behind the same three classes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/ads/AdTypes.h"

namespace sdk::ads {

// A rewarded ad for one ad unit: created empty, loaded with a request, shown once loaded.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;

  AdEvent<RewardedAd, EventArgs> loaded;
  AdEvent<RewardedAd, AdErrorEventArgs> failedToLoad;
  AdEvent<RewardedAd, EventArgs> opening;
  AdEvent<RewardedAd, AdErrorEventArgs> failedToShow;
  AdEvent<RewardedAd, Reward> userEarnedReward;
  AdEvent<RewardedAd, EventArgs> closed;

  virtual const std::string& adUnitId() const = 0;
  // Starts loading; ends with `loaded` or `failedToLoad`.
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Shows it full screen: `opening`, then `userEarnedReward` when watched to the end, then
  // `closed`; or `failedToShow`.
  virtual void show() = 0;
};

// A rewarded interstitial ad, handed over by a completed load.
class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;

  AdEvent<RewardedInterstitialAd, AdErrorEventArgs> failedToPresent;
  AdEvent<RewardedInterstitialAd, EventArgs> presented;
  AdEvent<RewardedInterstitialAd, EventArgs> dismissed;
  AdEvent<RewardedInterstitialAd, AdValueEventArgs> paid;

  virtual const std::string& adUnitId() const = 0;
  // Shows it full screen; onReward is called when it has been watched to the end.
  virtual void show(std::function<void(const Reward&)> onReward) = 0;
};

class AdvertisingSdk {
 public:
  using InitCompleted = std::function<void()>;
  // Either the ad, or an error text (and no ad).
  using InterstitialLoaded = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad,
                                                const std::optional<std::string>& error)>;

  virtual ~AdvertisingSdk() = default;

  // Returns at once; onCompleted (may be empty) is called when the SDK is ready.
  // Throws std::invalid_argument for an app identifier the SDK cannot use.
  virtual void initialize(const std::string& appId, InitCompleted onCompleted) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;
  virtual void loadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request,
                                        InterstitialLoaded onCompleted) = 0;
};

}  // namespace sdk::ads
