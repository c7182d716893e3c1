// Rewarded videos through the automation driver: the stand-ins' behaviour is set with `ads`,
// the showing video is seen with `ad-showing` and played out or closed with `ad-finish` /
// `ad-close`.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

bool logged(DriverProcess& taxi, const std::string& line) {
  const json log = taxi.ok("platform")["log"];
  return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(Ads, AVideoShowsAndIsClosedOrPlayedOut) {
  DriverProcess taxi;
  taxi.ok("ads rewarded fill");
  taxi.ok("wait 3.5");  // the service starts at 0.3 s and loads; the menu is up
  EXPECT_TRUE(taxi.ok("platform")["screenNeverSleeps"]);
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "none");
  EXPECT_FALSE(taxi.send("ad-finish")["ok"]) << "nothing is showing";

  taxi.ok("call Ads_Manager ShowRewardedVideoAd");
  taxi.ok("frames 2");
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "rewarded");
  taxi.ok("ad-close");
  taxi.ok("frames 2");
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "none");
  EXPECT_TRUE(logged(taxi, "HandleRewardedAdClosed event received"));

  // A closed rewarded ad loads the next one; this one is watched to its end.
  taxi.ok("wait 2");
  taxi.ok("call Ads_Manager ShowRewardedVideoAd");
  taxi.ok("frames 2");
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "rewarded");
  taxi.ok("ad-finish");
  taxi.ok("frames 30");
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "none");
}

TEST(Ads, TheCommandsRefuseWhatTheyDoNotKnow) {
  DriverProcess taxi;
  for (const char* bad : {"ads", "ads rewarded maybe", "ads interstitial fail-show",
                          "ads video sometimes", "ads video-result great", "ads radio fill"}) {
    const json a = taxi.send(bad);
    EXPECT_FALSE(a["ok"]) << bad << " -> " << a;
  }
  for (const char* good : {"ads rewarded nofill", "ads rewarded fail-show",
                           "ads interstitial nofill", "ads video none", "ads video-result skipped"})
    EXPECT_TRUE(taxi.send(good)["ok"]) << good;
}

TEST(Ads, OfflineNothingShows) {
  DriverProcess taxi({"--network", "none"});
  taxi.ok("wait 3.5");
  taxi.ok("call Ads_Manager ShowRewardedVideoAd");
  taxi.ok("frames 10");
  EXPECT_EQ(taxi.ok("ad-showing")["source"], "none");
  EXPECT_FALSE(taxi.send("ad-close")["ok"]);
}

}  // namespace
