#include "game/ads/Ads_Manager.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/ads/RewardRoutes.h"
#include "sdk/ads/AdSdks.h"

namespace game {

using engine::guard;
using json = nlohmann::json;

engine::Ref<Ads_Manager> Ads_Manager::Instance;

namespace {

constexpr const char* kPlacement = "rewardedVideo";
constexpr int kLowEndMemoryMB = 1500;
constexpr double kRewardHandOverSeconds = 0.2;

// A field the driver may read but no scene may set: the service's state and the build's ids.
template <class Read>
engine::FieldInfo readOnly(const char* name, const char* kind, Read read) {
  engine::FieldInfo f;
  f.name = name;
  f.kind = kind;
  f.validate = [name = std::string(name)](const json&) -> std::optional<std::string> {
    return name + " comes from the build settings or the service itself, not from a scene";
  };
  f.read = [read](const engine::Component* c) -> json {
    return read(*static_cast<const Ads_Manager*>(c));
  };
  return f;
}

}  // namespace

TAXI_DESCRIBE(Ads_Manager) {
  d.staticField("Instance", &Ads_Manager::Instance);
  d.staticField("isLowEndDevice", &Ads_Manager::isLowEndDevice);
  d.custom(readOnly("appID", "text", [](const Ads_Manager& a) { return json(a.appID); }));
  d.custom(readOnly("rewardedID", "text", [](const Ads_Manager& a) { return json(a.rewardedID); }));
  d.custom(readOnly("rewardedIntID", "text",
                    [](const Ads_Manager& a) { return json(a.rewardedIntID); }));
  d.custom(readOnly("videoNetworkGameId", "text",
                    [](const Ads_Manager& a) { return json(a.videoNetworkGameId); }));
  d.field("enableTestMode", &Ads_Manager::enableTestMode);
  d.custom(readOnly("isAdInitialized", "bool",
                    [](const Ads_Manager& a) { return json(a.isAdInitialized); }));
  d.custom(readOnly("reqRewardedAdVideo", "bool",
                    [](const Ads_Manager& a) { return json(a.reqRewardedAdVideo.load()); }));
  d.custom(readOnly("rewardedAd", "rewarded ad", [](const Ads_Manager& a) -> json {
    auto ad = a.rewardedAd.load();
    if (!ad) return nullptr;
    return {{"adUnitId", ad->adUnitId()}, {"loaded", ad->isLoaded()}};
  }));
  d.custom(readOnly("rewardedInterstitialAd", "rewarded interstitial ad",
                    [](const Ads_Manager& a) -> json {
                      auto ad = a.rewardedInterstitialAd.load();
                      if (!ad) return nullptr;
                      return {{"adUnitId", ad->adUnitId()}};
                    }));
  d.custom(readOnly("videoCondition", "enumeration", [](const Ads_Manager& a) {
    return json(videoConditionName(a.videoCondition.load()));
  }));
  d.op("InitializeAds", &Ads_Manager::InitializeAds);
  d.op("CheckInitialization", &Ads_Manager::CheckInitialization);  // a button drops the answer
  d.op("IsInternetConnection", &Ads_Manager::IsInternetConnection);
  d.op("LowEndDevice", &Ads_Manager::LowEndDevice);
  d.op("RequestReward", &Ads_Manager::RequestReward);
  d.op("RequestRewardedInterstitial", &Ads_Manager::RequestRewardedInterstitial);
  d.op("InitVideoNetwork", &Ads_Manager::InitVideoNetwork);
  d.op("ShowRewardedVideoAd", &Ads_Manager::ShowRewardedVideoAd);
  d.op("GetReward", &Ads_Manager::GetReward);
  d.op("GetReward_Failed", &Ads_Manager::GetReward_Failed);
  d.op("Remove_No_Ad_Panel_arcade", &Ads_Manager::Remove_No_Ad_Panel_arcade);
  d.op("ShowRewardedInterstitialAd", &Ads_Manager::ShowRewardedInterstitialAd);
  d.op("UserChoseToWatchAd", &Ads_Manager::UserChoseToWatchAd);
}

// ---------------------------------------------------------------- helpers

template <class Sender, class Args>
auto Ads_Manager::handler(void (Ads_Manager::*h)(Sender&, const Args&)) {
  // The SDK keeps the handlers of an ad we dropped; they must not keep the service alive or reach
  // it once it is gone.
  return [self = self_, h](Sender& sender, const Args& args) {
    if (auto me = self.lock()) ((*me).*h)(sender, args);
  };
}

void Ads_Manager::logInfo(const std::string& line) const {
  if (platform_) platform_->logInfo(line);
}

void Ads_Manager::logError(const std::string& line) const {
  if (platform_) platform_->logError(line);
}

// ---------------------------------------------------------------- creation and start-up

void Ads_Manager::onCreate() {
  self_ = std::static_pointer_cast<Ads_Manager>(shared_from_this());
  engine_ = &object().engine();
  platform_ = &engine_->platform();
  mainThread_ = std::this_thread::get_id();
  guard(
      [&] {
        // Also a copy that is about to go: whichever scene brought it, the screen stays awake.
        platform_->setScreenNeverSleeps(true);
        claimSingleton(Instance);
      },
      [&](const std::string& e) { logError("[Ads_Manager] creation failed: " + e); });
}

void Ads_Manager::onSceneStart() {
  guard(
      [&] {
        LowEndDevice();
        // A screen that asked before now has initialised already: that stands, online or not.
        if (isAdInitialized) return;
        if (IsInternetConnection()) {
          InitializeAds();
        } else {
          // No SDK is touched offline; the first video a screen asks for initialises instead.
          isAdInitialized = false;
        }
      },
      [&](const std::string& e) { logError("[Ads_Manager] start-up failed: " + e); });
}

void Ads_Manager::LowEndDevice() {
  if (platform_->systemMemoryMB() < kLowEndMemoryMB) isLowEndDevice = true;
}

bool Ads_Manager::IsInternetConnection() {
  return platform_->reachability() != engine::Reachability::none;
}

bool Ads_Manager::CheckInitialization() {
  if (isAdInitialized) return true;
  InitializeAds();
  return false;
}

// ---------------------------------------------------------------- loading

void Ads_Manager::InitializeAds() {
  // Once a run: the start-up, a request and a control may all ask, and each of them only starts
  // the SDKs if none of the others has.
  if (isAdInitialized) return;
  guard([&] {
    // First, so that the service counts as initialised even when the SDK then fails: a failed
    // initialisation is not retried either.
    isAdInitialized = true;
    sdk::ads::advertisingSdk().initialize(appID, {});  // not waited for
    reqRewardedAdVideo = true;
    guard([&] { RequestReward(); });
    guard([&] { RequestRewardedInterstitial(); });
    guard([&] { InitVideoNetwork(); });
  });
}

sdk::ads::AdRequest Ads_Manager::CreateAdRequest() { return sdk::ads::AdRequest{}; }

void Ads_Manager::RequestReward() {
  if (!reqRewardedAdVideo) return;
  rewardedAd.store(nullptr);
  guard([&] {
    auto ad = sdk::ads::advertisingSdk().createRewardedAd(rewardedID);
    rewardedAd.store(ad);
    ad->loaded.add(handler(&Ads_Manager::HandleRewardedAdLoaded));
    ad->failedToLoad.add(handler(&Ads_Manager::HandleRewardedAdFailedToLoad));
    ad->opening.add(handler(&Ads_Manager::HandleRewardedAdOpening));
    ad->failedToShow.add(handler(&Ads_Manager::HandleRewardedAdFailedToShow));
    ad->userEarnedReward.add(handler(&Ads_Manager::HandleUserEarnedReward));
    ad->closed.add(handler(&Ads_Manager::HandleRewardedAdClosed));
    ad->loadAd(CreateAdRequest());
    reqRewardedAdVideo = false;
  });
}

void Ads_Manager::RequestRewardedInterstitial() {
  guard([&] {
    sdk::ads::advertisingSdk().loadRewardedInterstitial(
        rewardedIntID, CreateAdRequest(),
        [self = self_](std::shared_ptr<sdk::ads::RewardedInterstitialAd> ad,
                       const std::optional<std::string>& error) {
          if (auto me = self.lock()) me->adLoadCallback(std::move(ad), error);
        });
  });
}

void Ads_Manager::adLoadCallback(std::shared_ptr<sdk::ads::RewardedInterstitialAd> ad,
                                 const std::optional<std::string>& error) {
  // A failed load keeps whatever ad the slot held; the next show or dismissal loads again.
  if (error || !ad) return;
  guard([&] {
    rewardedInterstitialAd.store(ad);
    ad->failedToPresent.add(handler(&Ads_Manager::HandleAdFailedToPresent));
    ad->presented.add(handler(&Ads_Manager::HandleAdDidPresent));
    ad->dismissed.add(handler(&Ads_Manager::HandleAdDidDismiss));
    ad->paid.add(handler(&Ads_Manager::HandlePaidEvent));
  });
}

void Ads_Manager::InitVideoNetwork() {
  guard([&] {
    if (videoNetworkGameId.empty()) {
      logError("Video ad network cannot be initialised: the game identifier is null or empty.");
      return;
    }
    auto& network = sdk::ads::videoNetwork();
    if (!network.isSupported()) return;
    if (network.isInitialized()) {
      logInfo("Video ad network is already initialised.");
      return;
    }
    network.initialize(videoNetworkGameId, enableTestMode);
  });
}

void Ads_Manager::HandleRewardedAdLoaded(sdk::ads::RewardedAd&, const sdk::ads::EventArgs&) {
  logInfo("HandleRewardedAdLoaded event received");
}

void Ads_Manager::HandleRewardedAdFailedToLoad(sdk::ads::RewardedAd&,
                                               const sdk::ads::AdErrorEventArgs& args) {
  // Not retried here: the next rewarded ad is loaded when one is closed.
  logInfo("HandleRewardedAdFailedToLoad event received with message: " + args.message);
}

void Ads_Manager::HandleRewardedAdClosed(sdk::ads::RewardedAd&, const sdk::ads::EventArgs&) {
  guard([&] {
    logInfo("HandleRewardedAdClosed event received");
    reqRewardedAdVideo = true;
    RequestReward();
  });
}

void Ads_Manager::HandleAdDidDismiss(sdk::ads::RewardedInterstitialAd&,
                                     const sdk::ads::EventArgs&) {
  guard([&] {
    logInfo("Rewarded interstitial ad has dismissed presentation.");
    RequestRewardedInterstitial();
  });
}

// ---------------------------------------------------------------- showing

void Ads_Manager::ShowRewardedVideoAd() {
  lastShow_.store(std::make_shared<ShowAttempt>(nullptr, LastShow::nothing));
  const bool ran = guard([&] {
    if (!isAdInitialized) {
      InitializeAds();  // this request only initialises; the next one can show
      return;
    }
    if (auto ad = rewardedAd.load(); ad && ad->isLoaded()) {
      tryShow(ad.get());
      ad->show();
      return;
    }
    // Not asked whether it is loaded: the slot only ever holds an ad that finished loading,
    // though it may be one that has been shown already (and then refuses).
    if (auto ad = rewardedInterstitialAd.load()) {
      tryShow(ad.get());
      ad->show([self = self_](const sdk::ads::Reward& r) {
        if (auto me = self.lock()) me->userEarnedRewardCallback(r);
      });
      RequestRewardedInterstitial();
      return;
    }
    auto& network = sdk::ads::videoNetwork();
    if (network.isReady(kPlacement)) {
      // The network's one word on a show is its result: failed means it never came up.
      auto attempt = tryShow(nullptr);
      network.show(kPlacement,
                   sdk::ads::ShowOptions{[self = self_, attempt](sdk::ads::ShowResult r) {
                     attempt->settle(r == sdk::ads::ShowResult::failed ? LastShow::nothing
                                                                       : LastShow::shown);
                     if (auto me = self.lock()) me->HandleShowResult(r);
                   }});
    }
    // Otherwise nothing is shown and the pending reward stays as the screen wrote it.
  });
  // A show that threw never came up.
  if (!ran)
    if (auto attempt = lastShow_.load()) attempt->settle(LastShow::nothing);
}

std::shared_ptr<Ads_Manager::ShowAttempt> Ads_Manager::tryShow(const void* ad) {
  // Stored before the SDK is asked, so that its answer, on whatever thread, finds the attempt.
  auto attempt = std::make_shared<ShowAttempt>(ad, LastShow::trying);
  lastShow_.store(attempt);
  return attempt;
}

void Ads_Manager::settleShow(const void* ad, LastShow to) {
  // Only about the ad the last request tried: a late word about an earlier show changes nothing.
  if (auto attempt = lastShow_.load(); attempt && ad && attempt->ad == ad) attempt->settle(to);
}

Ads_Manager::LastShow Ads_Manager::lastShow() const {
  auto attempt = lastShow_.load();
  return attempt ? attempt->outcome.load() : LastShow::none;
}

void Ads_Manager::ShowRewardedInterstitialAd() {
  auto ad = rewardedInterstitialAd.load();
  if (!ad) return;
  guard([&] {
    ad->show([self = self_](const sdk::ads::Reward& r) {
      if (auto me = self.lock()) me->userEarnedRewardCallback(r);
    });
    RequestRewardedInterstitial();
  });
}

void Ads_Manager::UserChoseToWatchAd() {
  guard([&] {
    if (!IsInternetConnection()) return;
    if (!isAdInitialized) {
      InitializeAds();
      return;
    }
    if (auto ad = rewardedAd.load(); ad && ad->isLoaded()) ad->show();
  });
}

bool Ads_Manager::isRewardedReady() {
  if (!IsInternetConnection()) return false;
  if (!isAdInitialized) {
    InitializeAds();
    return false;
  }
  bool ready = false;
  guard([&] { ready = sdk::ads::videoNetwork().isReady(kPlacement); });
  return ready;
}

void Ads_Manager::HandleRewardedAdOpening(sdk::ads::RewardedAd& sender,
                                          const sdk::ads::EventArgs&) {
  settleShow(&sender, LastShow::shown);
  logInfo("HandleRewardedAdOpening event received");
}

void Ads_Manager::HandleRewardedAdFailedToShow(sdk::ads::RewardedAd& sender,
                                               const sdk::ads::AdErrorEventArgs& args) {
  settleShow(&sender, LastShow::nothing);
  // The flag lets the next close load again; nothing is loaded now.
  reqRewardedAdVideo = true;
  guard([&] { GetReward_Failed(); });
  logInfo("HandleRewardedAdFailedToShow event received with message: " + args.message);
}

void Ads_Manager::HandleUserEarnedReward(sdk::ads::RewardedAd&, const sdk::ads::Reward&) {
  guard([&] { startGiveReward(); });
}

void Ads_Manager::userEarnedRewardCallback(const sdk::ads::Reward&) {
  guard([&] { startGiveReward(); });
}

void Ads_Manager::HandleAdFailedToPresent(sdk::ads::RewardedInterstitialAd& sender,
                                          const sdk::ads::AdErrorEventArgs&) {
  settleShow(&sender, LastShow::nothing);
  guard([&] { GetReward_Failed(); });
  logInfo("Rewarded interstitial ad has failed to present.");
}

void Ads_Manager::HandleAdDidPresent(sdk::ads::RewardedInterstitialAd& sender,
                                     const sdk::ads::EventArgs&) {
  settleShow(&sender, LastShow::shown);
  logInfo("Rewarded interstitial ad has presented.");
}

void Ads_Manager::HandlePaidEvent(sdk::ads::RewardedInterstitialAd&,
                                  const sdk::ads::AdValueEventArgs&) {
  logInfo("Rewarded interstitial ad has received a paid event.");
}

void Ads_Manager::HandleShowResult(sdk::ads::ShowResult result) {
  // Routing calls the owners' routines, which belong to the main loop; a network that reports
  // from a thread of its own is heard a frame later, on the main loop.
  if (!onMainThread()) {
    engine_->postToMain([self = self_, result] {
      if (auto me = self.lock(); me && !me->destroyed()) me->HandleShowResult(result);
    });
    return;
  }
  switch (result) {
    case sdk::ads::ShowResult::finished:
      guard([&] { GetReward(); });
      break;
    case sdk::ads::ShowResult::skipped:
      guard([&] { GetReward_Failed(); });
      break;
    case sdk::ads::ShowResult::failed:
      break;  // the pending reward stays for the next request to overwrite
  }
}

// ---------------------------------------------------------------- rewards

void Ads_Manager::startGiveReward() {
  // The reward earned is the one pending when the video reports it, taken at once: a screen
  // that asks for another during the hand-over keeps its own request for its own video, and a
  // second report for the same video finds nothing to grant.
  const VideoCondition earned = videoCondition.exchange(VideoCondition::none);
  if (earned == VideoCondition::none) return;
  if (onMainThread()) {
    startRoutine(giveReward(earned));
    return;
  }
  engine_->postToMain([self = self_, earned] {
    if (auto me = self.lock(); me && !me->destroyed())
      guard([&] { me->startRoutine(me->giveReward(earned)); });
  });
}

engine::Routine Ads_Manager::giveReward(VideoCondition earned) {
  // Real time: the scene controllers stop game time while the game is out of focus, and the
  // reward must still arrive.
  co_await engine::waitRealSeconds(kRewardHandOverSeconds);
  RewardRoutes::route(earned);  // guarded inside; an absent owner gets nothing
}

void Ads_Manager::GetReward() {
  RewardRoutes::route(videoCondition.load());
  // Cleared whatever the route did, so a second report for the same video finds nothing.
  videoCondition = VideoCondition::none;
}

void Ads_Manager::GetReward_Failed() {
  guard([&] { Instance->videoCondition = VideoCondition::none; });
}

void Ads_Manager::Remove_No_Ad_Panel_arcade() { GetReward_Failed(); }

}  // namespace game
