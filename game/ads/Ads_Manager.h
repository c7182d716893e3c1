// Ads_Manager: the long-lived ad service. It initialises the advertising SDK and the video ad
// network, keeps a rewarded ad and a rewarded interstitial ad loaded, shows a video from the first
// source that has one when a screen asks, and routes the earned reward to its owner
// (RewardRoutes.h). It also keeps the screen awake and decides whether the device is low-end.
//
// Who calls it: the first scene's splashLoading enables it 0.3 s after launch; every screen that
// offers a reward writes `videoCondition` on Instance and calls ShowRewardedVideoAd.
//
// Threads: the SDKs may call the Handle* handlers, adLoadCallback, userEarnedRewardCallback and
// HandleShowResult on threads of their own. Those touch only the atomic fields below, the logs
// and the SDKs; whatever must run on the main loop (the 0.2 s reward routine, the routing, the
// video network's result) is handed over with postToMain. Everything else is main loop only.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Script.h"
#include "game/ads/AtomicShared.h"
#include "game/ads/VideoCondition.h"
#include "game/config/GameSettings.h"
#include "sdk/ads/AdvertisingSdk.h"
#include "sdk/ads/VideoNetwork.h"

namespace engine {
class Engine;
class Platform;
}  // namespace engine

namespace game {

class Ads_Manager : public engine::Script {
  TAXI_COMPONENT(Ads_Manager)

 public:
  static engine::Ref<Ads_Manager> Instance;
  static inline bool isLowEndDevice = false;  // main loop; set once, never cleared

  // The build's ad accounts (config/game_settings.json), fixed when the service is made.
  const std::string appID = gameSettings().ads.appID;
  const std::string rewardedID = gameSettings().ads.rewardedID;
  const std::string rewardedIntID = gameSettings().ads.rewardedIntID;
  const std::string videoNetworkGameId = gameSettings().ads.videoNetworkGameId;
  bool enableTestMode = gameSettings().ads.enableTestMode;  // the scene may set it

  bool isAdInitialized = false;  // main loop; true from the one InitializeAds of the run on
  std::atomic<bool> reqRewardedAdVideo{false};
  AtomicShared<sdk::ads::RewardedAd> rewardedAd;
  AtomicShared<sdk::ads::RewardedInterstitialAd> rewardedInterstitialAd;
  std::atomic<VideoCondition> videoCondition{VideoCondition::none};

  void onCreate() override;
  void onSceneStart() override;

  // ---- set-up and loading
  void InitializeAds();
  bool CheckInitialization();
  bool IsInternetConnection();
  void LowEndDevice();
  void RequestReward();
  void RequestRewardedInterstitial();
  sdk::ads::AdRequest CreateAdRequest();
  void InitVideoNetwork();

  // ---- showing and rewards
  void ShowRewardedVideoAd();
  void GetReward();
  void GetReward_Failed();
  void Remove_No_Ad_Panel_arcade();
  // Waits 0.2 s of real time, then routes `earned`, the reward taken when the video reported it.
  engine::Routine giveReward(VideoCondition earned);
  void ShowRewardedInterstitialAd();
  void UserChoseToWatchAd();
  bool isRewardedReady();

  // ---- SDK handlers (any thread)
  void HandleRewardedAdLoaded(sdk::ads::RewardedAd& sender, const sdk::ads::EventArgs& args);
  void HandleRewardedAdFailedToLoad(sdk::ads::RewardedAd& sender,
                                    const sdk::ads::AdErrorEventArgs& args);
  void HandleRewardedAdOpening(sdk::ads::RewardedAd& sender, const sdk::ads::EventArgs& args);
  void HandleRewardedAdFailedToShow(sdk::ads::RewardedAd& sender,
                                    const sdk::ads::AdErrorEventArgs& args);
  void HandleUserEarnedReward(sdk::ads::RewardedAd& sender, const sdk::ads::Reward& args);
  void HandleRewardedAdClosed(sdk::ads::RewardedAd& sender, const sdk::ads::EventArgs& args);
  void adLoadCallback(std::shared_ptr<sdk::ads::RewardedInterstitialAd> ad,
                      const std::optional<std::string>& error);
  void HandleAdFailedToPresent(sdk::ads::RewardedInterstitialAd& sender,
                               const sdk::ads::AdErrorEventArgs& args);
  void HandleAdDidPresent(sdk::ads::RewardedInterstitialAd& sender,
                          const sdk::ads::EventArgs& args);
  void HandleAdDidDismiss(sdk::ads::RewardedInterstitialAd& sender,
                          const sdk::ads::EventArgs& args);
  void HandlePaidEvent(sdk::ads::RewardedInterstitialAd& sender,
                       const sdk::ads::AdValueEventArgs& args);
  void userEarnedRewardCallback(const sdk::ads::Reward& reward);
  void HandleShowResult(sdk::ads::ShowResult result);

  // What the player saw of the last ShowRewardedVideoAd, so that the screen that asked can say
  // when there was no video (NoVideoNotice.h). A show the SDK was asked for counts only once it
  // has come up: the SDKs say a frame or so later whether it did.
  enum class LastShow : uint8_t {
    none,     // no request yet
    nothing,  // no source had a video, the request only initialised, or the show failed
    trying,   // an SDK was asked to show and has not said yet whether the video came up
    shown,    // the video came up
  };
  LastShow lastShow() const;
  bool nothingShownLastRequest() const { return lastShow() == LastShow::nothing; }

 private:
  template <class Sender, class Args>
  auto handler(void (Ads_Manager::*h)(Sender&, const Args&));
  void startGiveReward();
  bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
  void logInfo(const std::string& line) const;
  void logError(const std::string& line) const;

  // Set at creation, before any SDK can call back; read from any thread afterwards.
  std::weak_ptr<Ads_Manager> self_;
  engine::Engine* engine_ = nullptr;
  engine::Platform* platform_ = nullptr;
  std::thread::id mainThread_;

  // The show the last request tried: the ad object asked to show it (null for the video
  // network, whose result callback settles its own attempt) and what became of it. Settled
  // once, from whichever thread the SDK reports on.
  struct ShowAttempt {
    ShowAttempt(const void* a, LastShow o) : ad(a), outcome(o) {}
    const void* const ad;
    std::atomic<LastShow> outcome;
    void settle(LastShow to) {
      auto trying = LastShow::trying;
      outcome.compare_exchange_strong(trying, to);
    }
  };
  std::shared_ptr<ShowAttempt> tryShow(const void* ad);
  void settleShow(const void* ad, LastShow to);
  AtomicShared<ShowAttempt> lastShow_;
};

}  // namespace game
