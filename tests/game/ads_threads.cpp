// The ad service against SDKs that call back from their own threads, in whatever order they
// like, while the main loop keeps asking for videos. Built with -DTAXI_SANITIZE=thread (see
// .ci/run) this is our race detector for the service and the stand-ins; in a normal build it still
// checks that no request is ever granted twice.
#include <atomic>
#include <random>
#include <thread>

#include "tests/game/ads_world.h"

namespace {

using namespace adstest;
using sdk::ads::FillMode;
using sdk::ads::ShowResult;

TEST(AdsThreads, CallbacksFromTheSdkThreadsInAnyOrderNeverRaceAndGrantEachRequestAtMostOnce) {
  AdsWorld a({.waitForDelivery = false,  // the SDK threads run free, as on a device
              .edit = [](game::GameSettings& s) {
                s.localAds.initLatencySeconds = 0;
                s.localAds.loadLatencySeconds = 0.05;
                s.localAds.videoLengthSeconds = 0.1;
              }});
  a.start();

  // A second thread plays the player and the ad networks: it ends videos, makes formats fill or
  // not and changes how many reward reports a video sends, at random moments.
  std::atomic<bool> stop{false};
  std::thread chaos([&] {
    std::mt19937 rng(20260101);
    const FillMode fills[] = {FillMode::fill, FillMode::nofill, FillMode::failShow};
    const ShowResult results[] = {ShowResult::finished, ShowResult::skipped, ShowResult::failed};
    auto& ads = a.sdk();
    while (!stop.load()) {
      switch (rng() % 8) {
        case 0:
          ads.finishShowing();
          break;
        case 1:
          ads.closeShowing();
          break;
        case 2:
          ads.setRewardedFill(fills[rng() % 3]);
          break;
        case 3:
          ads.setInterstitialFill(fills[rng() % 3]);
          break;
        case 4:
          ads.setVideoReady(rng() % 4 != 0);
          break;
        case 5:
          ads.setVideoResult(results[rng() % 3]);
          break;
        case 6:
          ads.setEarnedReportsPerShow(static_cast<int>(rng() % 3));
          break;
        default:
          std::this_thread::yield();
      }
    }
  });

  std::map<VideoCondition, int> requests;
  std::mt19937 rng(7);
  for (int frame = 0; frame < 2400; ++frame) {
    if (frame % 4 == 0) {
      const auto c = static_cast<VideoCondition>(1 + rng() % 9);
      ++requests[c];
      a.request(c);
    }
    a.w.frames(1);
  }
  stop = true;
  chaos.join();

  // Let whatever is still on its way land before counting.
  a.sdk().closeShowing();
  a.sdk().drain();
  a.seconds(0.5);
  a.sdk().drain();
  a.seconds(0.5);
  for (auto& [c, n] : a.grants)
    EXPECT_LE(n, requests[c]) << game::videoConditionName(c) << " granted more often than asked";

  // Whatever the storm left behind, the service still serves: with every source filling again,
  // a request is granted within a few tries (a used interstitial in the slot refuses once).
  a.sdk().setRewardedFill(FillMode::fill);
  a.sdk().setInterstitialFill(FillMode::fill);
  a.sdk().setVideoReady(true);
  a.sdk().setVideoResult(ShowResult::finished);
  a.sdk().setEarnedReportsPerShow(1);
  const int before = a.granted(VideoCondition::freeCoins);
  for (int attempt = 0; attempt < 3 && a.granted(VideoCondition::freeCoins) == before; ++attempt) {
    a.request(VideoCondition::freeCoins);
    a.sdk().finishShowing();
    a.sdk().drain();
    a.seconds(0.5);
    a.sdk().drain();
    a.seconds(0.5);
  }
  EXPECT_EQ(a.granted(VideoCondition::freeCoins), before + 1);
}

}  // namespace
