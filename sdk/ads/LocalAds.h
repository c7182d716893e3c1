// LocalAds: this build's stand-ins for the advertising SDK and the video ad network. Nothing here
// touches the network: ads "load" after a latency, "fill" or not as told, and a shown ad is a
// short generated video that plays for its length on the game's real time.
//
// Who calls what:
//   - the app makes one LocalAds, installs advertising() and video() with installAdSdks
//     (AdSdks.h), calls advance() once a frame with the frame's real time and, in headless runs,
//     drain() after it, so that runs repeat exactly (game/ads/AdSdkHost.h does all of this);
//   - the ad service uses the two SDK interfaces only;
//   - the automation driver and the tests steer it with the control section (AdsCommands.h maps
//     the driver's words onto it);
//   - in the window, the app's video overlay (app/VideoOverlay.cpp) is the VideoPresenter: it
//     shows the video as a full-screen overlay over the game, with a close button; headless
//     runs have no presenter, and the driver's ad-finish / ad-close play the video out or
//     close it (finishShowing / closeShowing).
//
// Events and callbacks go through a Delivery (Delivery.h) per SDK: a worker thread each by default,
// the main loop when the settings say so. Every public call is safe from any thread.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/AdTypes.h"
#include "sdk/ads/AdvertisingSdk.h"
#include "sdk/ads/Delivery.h"
#include "sdk/ads/VideoNetwork.h"

namespace sdk::ads {

// How a format answers loads and shows: ads load and show; no ad loads ("No fill."); ads load
// but fail when shown.
enum class FillMode { fill, nofill, failShow };
const char* fillModeName(FillMode m);  // "fill", "nofill", "fail-show"
bool parseFillMode(const std::string& text, FillMode& out);

// Which kind of video is on screen.
enum class AdSource { none, rewarded, interstitial, video };
const char* adSourceName(AdSource s);  // "none", "rewarded", "interstitial", "video"

// The one placement the video network stand-in serves.
inline constexpr const char* kRewardedPlacement = "rewardedVideo";

struct LocalAdsSettings {
  bool deliverOnMainLoop = false;   // events on the main loop instead of the SDKs' own threads
  double initLatencySeconds = 0.5;  // until the advertising SDK reports its initialisation done
  double loadLatencySeconds = 1.0;  // until a load completes, or the video network has a video
  double videoLengthSeconds = 5.0;  // a video left alone finishes after this much real time
  FillMode rewarded = FillMode::fill;
  FillMode interstitial = FillMode::fill;
  bool videoSupported = true;  // the video network runs on this platform
  bool videoReady = true;      // the video network has "rewardedVideo" once initialised
  ShowResult videoResult = ShowResult::finished;  // how a video network video reports its end
  int earnedReportsPerShow = 1;  // a rewarded ad that reports its reward more than once
  Reward reward{"reward", 1};    // what an earned report carries
};

// Reads settings from a JSON object whose keys are the field names above (every key optional;
// "rewarded"/"interstitial" take "fill", "nofill" or "fail-show", "videoResult" "finished",
// "skipped" or "failed", "reward" {"type", "amount"}). Returns the fault, naming the key, or
// nothing when the object is good; `out` keeps its values for keys that are absent.
std::optional<std::string> readLocalAdsSettings(const nlohmann::json& j, LocalAdsSettings& out);

// The video on screen, for the presenter's countdown.
struct ShowingVideo {
  AdSource source = AdSource::none;
  double lengthSeconds = 0;
  double elapsedSeconds = 0;
  Reward reward;
  double remainingSeconds() const {
    return lengthSeconds > elapsedSeconds ? lengthSeconds - elapsedSeconds : 0;
  }
};

// Told when a video comes on screen and when it goes; in between, the window's overlay draws it
// from showing() (a countdown, the reward, a close button that calls closeShowing()). Called on
// the thread that starts or ends the video (the main loop, in the game).
class VideoPresenter {
 public:
  virtual ~VideoPresenter() = default;
  virtual void videoStarted(const ShowingVideo& video) = 0;
  // completed: played to its end (the reward is reported), rather than closed early.
  virtual void videoEnded(AdSource source, bool completed) = 0;
};

class LocalAds {
 public:
  // postToMain carries main-loop delivery (the engine's postToMain); unused for worker delivery.
  explicit LocalAds(LocalAdsSettings settings = {}, Delivery::PostToMain postToMain = {});
  // Stops both delivery threads first: events not yet delivered are dropped.
  ~LocalAds();
  LocalAds(const LocalAds&) = delete;
  LocalAds& operator=(const LocalAds&) = delete;

  AdvertisingSdk& advertising();
  VideoNetwork& video();

  // ---- time ----
  // Moves the stand-ins' clock: loads complete, the showing video plays on and may finish.
  void advance(double realSeconds);
  // Waits until both SDKs have delivered everything handed to their threads (see Delivery).
  void drain();

  // ---- control: how the stand-ins behave from now on ----
  void setRewardedFill(FillMode m);
  void setInterstitialFill(FillMode m);
  void setVideoReady(bool ready);
  void setVideoResult(ShowResult r);
  void setVideoSupported(bool supported);
  void setLoadLatency(double seconds);
  void setVideoLength(double seconds);
  void setEarnedReportsPerShow(int n);
  LocalAdsSettings settings() const;

  // ---- the video on screen ----
  AdSource showingSource() const;
  std::optional<ShowingVideo> showing() const;
  // Plays the showing video to its end now / closes it before its end. False when none shows.
  bool finishShowing();
  bool closeShowing();
  // Null for none (headless). The presenter must outlive this object or be unset first.
  void setPresenter(VideoPresenter* presenter);

  // ---- what the game asked, in order (tests): "initialize 123~456", "createRewardedAd 123/1",
  // "loadAd 123/1", "show 123/1", "loadRewardedInterstitial 123/2", "showInterstitial 123/2",
  // "video.initialize 789 testMode=false", "video.show rewardedVideo"
  std::vector<std::string> calls() const;

  struct Core;  // shared with the ad objects it hands out

 private:
  std::shared_ptr<Core> core_;
  std::unique_ptr<AdvertisingSdk> advertising_;
  std::unique_ptr<VideoNetwork> video_;
};

}  // namespace sdk::ads
