// Showing a rewarded video and routing its reward: the order of the sources, the 0.2 s real-time
// hand-over, the video network's results, the clearing rules, the routing table and the
// notice a screen shows when there is no video.
#include "engine/core/Describe.h"
#include "engine/core/Script.h"
#include "game/ads/NoVideoNotice.h"
#include "tests/game/ads_world.h"

namespace {

using namespace adstest;
using game::Ads_Manager;
using game::RewardRoutes;
using sdk::ads::AdSource;
using sdk::ads::FillMode;
using sdk::ads::ShowResult;

// A service whose three sources have had time to load.
struct Loaded : AdsWorld {
  // Nothing is started here, so a test can still set what the sources will answer between
  // construction and up().
  explicit Loaded(AdsOptions o = {}) : AdsWorld(std::move(o)) {}
  // Fills set before this call decide what the first loads bring back. A fill changed afterwards
  // affects later loads, while an ad already in its slot stays there.
  Loaded& up() {
    start();
    seconds(1.5);
    return *this;
  }
};

// Each row takes away one more source from the top, so the expected answer is the first one left
// in the order rewarded ad, interstitial, video network, none.
TEST(AdsShow, TheFirstSourceWithAVideoIsShown) {
  struct Case {
    const char* name;
    FillMode rewarded, interstitial;
    bool videoReady;
    AdSource shown;
  } cases[] = {
      {"all three have one", FillMode::fill, FillMode::fill, true, AdSource::rewarded},
      {"no rewarded ad", FillMode::nofill, FillMode::fill, true, AdSource::interstitial},
      {"only the video network", FillMode::nofill, FillMode::nofill, true, AdSource::video},
      {"none", FillMode::nofill, FillMode::nofill, false, AdSource::none},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded a;
    a.sdk().setRewardedFill(c.rewarded);
    a.sdk().setInterstitialFill(c.interstitial);
    a.sdk().setVideoReady(c.videoReady);
    a.up();
    // Counted after the first loads and just before the request, so the difference below is what
    // the request itself asked for.
    const int interstitialLoads = a.calls("loadRewardedInterstitial ");
    a.request(VideoCondition::freeCoins);
    EXPECT_EQ(a.sdk().showingSource(), c.shown);
    // The comparison adds 1 or 0: the row where the interstitial is shown expects one more load,
    // the other rows an unchanged count.
    EXPECT_EQ(a.calls("loadRewardedInterstitial "),
              interstitialLoads + (c.shown == AdSource::interstitial))
        << "the interstitial's next load is asked for in the same call";
    EXPECT_EQ(a.service().nothingShownLastRequest(), c.shown == AdSource::none);
    // Nothing finishes or closes the show, and one second is well short of the roughly five after
    // which a video left alone ends, so no reward can have been reported.
    a.seconds(1);
    EXPECT_EQ(a.pending(), VideoCondition::freeCoins) << "nothing is granted or cleared yet";
  }
}

TEST(AdsReward, AnEarnedRewardArrivesAfterAFifthOfASecondOfRealTimeAndOnlyOnce) {
  // With two reports for one show, a second hand-over is attempted too. It must find the pending
  // value already cleared by the first, or the player would be paid twice.
  Loaded a({.edit = [](game::GameSettings& s) { s.localAds.earnedReportsPerShow = 2; }});
  a.up();
  a.request(VideoCondition::is500coinsbyAd);
  a.w.engine->setTimeScale(0);  // out of focus: game time stands still, the wait does not
  a.sdk().finishShowing();
  // The two waits straddle the 0.2 s hand-over: 0.15 s is too early, 0.30 s in total is past it.
  a.seconds(0.15);
  EXPECT_EQ(a.totalGrants(), 0);
  a.seconds(0.15);
  EXPECT_EQ(a.granted(VideoCondition::is500coinsbyAd), 1);
  EXPECT_EQ(a.pending(), VideoCondition::none);
  a.seconds(2);
  EXPECT_EQ(a.totalGrants(), 1) << "the second report found nothing pending";
}

TEST(AdsReward, AVideoLeftAloneGrantsAtItsEndAndASceneChangeDoesNotStopTheHandOver) {
  Loaded a;
  a.up();
  a.request(VideoCondition::skipLevel);
  // The video ends by itself between 4.9 s and 5.05 s. At most 0.15 s of the hand-over has then
  // passed, so the reward is still on its way when the scene is replaced. A wait owned by the old
  // scene's objects would be lost with it.
  a.seconds(4.9);
  EXPECT_EQ(a.sdk().showingSource(), AdSource::rewarded);
  a.seconds(0.15);
  EXPECT_EQ(a.sdk().showingSource(), AdSource::none);
  a.w.load(json::array(), "Next");
  a.seconds(0.3);
  EXPECT_EQ(a.granted(VideoCondition::skipLevel), 1);
}

TEST(AdsReward, TheInterstitialsRewardIsHandedOverTheSameWay) {
  Loaded a;
  a.sdk().setRewardedFill(FillMode::nofill);
  a.up();
  a.request(VideoCondition::nextdayReward);
  ASSERT_EQ(a.sdk().showingSource(), AdSource::interstitial);
  a.sdk().finishShowing();
  a.seconds(0.1);
  EXPECT_EQ(a.totalGrants(), 0);
  a.seconds(0.2);
  EXPECT_EQ(a.granted(VideoCondition::nextdayReward), 1);
  EXPECT_EQ(a.logged("Rewarded interstitial ad has presented."), 1);
  EXPECT_EQ(a.logged("Rewarded interstitial ad has received a paid event."), 1);
}

TEST(AdsReward, TheVideoNetworksResults) {
  struct Case {
    ShowResult result;
    bool close;  // the player closes it, rather than watching it to the end
    int grants;
    // What is still pending afterwards: finished and skipped both clear the value, while a failed
    // result leaves it in place.
    VideoCondition after;
  } cases[] = {
      {ShowResult::finished, false, 1, VideoCondition::none},
      {ShowResult::finished, true, 0, VideoCondition::none},  // closed early: skipped
      {ShowResult::skipped, false, 0, VideoCondition::none},
      {ShowResult::failed, false, 0, VideoCondition::is2xcoinsbyAd},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(sdk::ads::showResultName(c.result)) + (c.close ? " closed" : ""));
    Loaded a;
    a.sdk().setRewardedFill(FillMode::nofill);
    a.sdk().setInterstitialFill(FillMode::nofill);
    a.sdk().setVideoResult(c.result);
    a.up();
    a.request(VideoCondition::is2xcoinsbyAd);
    if (c.close)
      a.sdk().closeShowing();
    else
      a.sdk().finishShowing();
    a.w.frames(2);  // heard on the main loop: no fifth of a second for this source
    EXPECT_EQ(a.granted(VideoCondition::is2xcoinsbyAd), c.grants);
    EXPECT_EQ(a.pending(), c.after);
    // A further second gives a late or repeated grant time to show up in the total.
    a.seconds(1);
    EXPECT_EQ(a.totalGrants(), c.grants);
  }
}

TEST(AdsReward, ARequestDuringTheHandOverKeepsItsOwnValueAndTheEarnedOneIsGranted) {
  // The rewarded ad reports the reward on the SDK's thread; the interstitial's callback too.
  for (auto rewarded : {FillMode::fill, FillMode::nofill}) {
    SCOPED_TRACE(rewarded == FillMode::fill ? "rewarded ad" : "interstitial");
    // The fill is chosen through the settings the world is built from, so the same body runs once
    // with each source's callback.
    Loaded a({.edit = [&](game::GameSettings& s) { s.localAds.rewarded = rewarded; }});
    a.up();
    a.request(VideoCondition::isUnlockCarAds);
    a.sdk().finishShowing();
    a.seconds(0.1);
    // Written straight to the field, without a show, 0.1 s into the 0.2 s wait. The grant must
    // therefore use the value held when the reward was earned; reading the field at payout would
    // grant unlockallcarad for the wrong video.
    a.service().videoCondition = VideoCondition::unlockallcarad;  // another screen asks meanwhile
    a.seconds(0.2);
    EXPECT_EQ(a.granted(VideoCondition::isUnlockCarAds), 1) << "the video watched pays out";
    EXPECT_EQ(a.granted(VideoCondition::unlockallcarad), 0) << "not for a video not yet watched";
    EXPECT_EQ(a.pending(), VideoCondition::unlockallcarad) << "left for its own video";

    // Time for a fresh ad to load. The wanted value is already pending, so the show is then called
    // directly instead of through request().
    a.seconds(1.5);
    a.service().ShowRewardedVideoAd();
    a.sdk().finishShowing();
    a.seconds(0.3);
    EXPECT_EQ(a.granted(VideoCondition::unlockallcarad), 1);
    EXPECT_EQ(a.totalGrants(), 2);
    EXPECT_EQ(a.pending(), VideoCondition::none);
  }
}

TEST(AdsReward, ClosingBeforeTheRewardLeavesItPendingForTheNextRequestToOverwrite) {
  Loaded a;
  a.up();
  a.request(VideoCondition::isCoinsbyAds);
  a.sdk().closeShowing();
  // Two seconds is far beyond the 0.2 s hand-over, which rules out a late grant, and it also lets
  // the replacement ad load for the second request.
  a.seconds(2);
  EXPECT_EQ(a.totalGrants(), 0);
  EXPECT_EQ(a.pending(), VideoCondition::isCoinsbyAds);

  a.request(VideoCondition::freeCoins);  // the closed ad was replaced by a new one, now loaded
  ASSERT_EQ(a.sdk().showingSource(), AdSource::rewarded);
  a.sdk().finishShowing();
  a.seconds(0.5);
  EXPECT_EQ(a.granted(VideoCondition::freeCoins), 1);
  EXPECT_EQ(a.granted(VideoCondition::isCoinsbyAds), 0);
}

TEST(AdsReward, FailuresToShowAndTheNoticeDismissalClearThePendingReward) {
  Loaded a;
  a.sdk().setRewardedFill(FillMode::nofill);
  a.up();
  // Set after up(), so the first interstitial is already loaded. The reload asked for during the
  // show gets no fill, which leaves the used ad in the slot for the second request.
  a.sdk().setInterstitialFill(FillMode::nofill);  // the slot keeps the ad it is about to show
  a.request(VideoCondition::dailyrewarAd);
  a.sdk().finishShowing();
  a.seconds(1.5);
  ASSERT_EQ(a.granted(VideoCondition::dailyrewarAd), 1);

  a.request(VideoCondition::dailyrewarAd);  // the same, shown ad again: it refuses
  a.w.frames(1);
  EXPECT_EQ(a.logged("Rewarded interstitial ad has failed to present."), 1);
  EXPECT_EQ(a.pending(), VideoCondition::none);

  // Set by hand with no show under way, so the dismissal alone accounts for the clearing.
  a.service().videoCondition = VideoCondition::freeCoins;
  a.service().Remove_No_Ad_Panel_arcade();
  EXPECT_EQ(a.pending(), VideoCondition::none);
  // Still the one grant from the first show: neither way of clearing pays anything out.
  EXPECT_EQ(a.granted(VideoCondition::dailyrewarAd), 1);
}

// An owner of rewards, reached through its static instance as the real owners are.
class RewardOwner : public engine::Script {
  TAXI_COMPONENT(RewardOwner)
 public:
  static inline engine::Ref<RewardOwner> instance;
  // Shared by every instance and kept between tests, so a test that counts payments sets it to
  // zero first.
  static inline int paid = 0;
  void onCreate() override { instance = ref<RewardOwner>(); }
  void give() { ++paid; }
  void fail() { throw engine::ScriptError("owner failed"); }
};
TAXI_DESCRIBE(RewardOwner) {}

TEST(AdsRouting, EachRewardGoesToItsOwnRouteAndAnythingElseNowhere) {
  Loaded a;
  a.start();
  // The check on the total relies on the names being listed in value order from 1 without gaps:
  // after the third reward is routed, the total is 3 and so is its value. A new reward also
  // changes the final count of 9.
  for (auto& [name, c] : game::videoConditionNames()) {
    if (c == VideoCondition::none) continue;
    SCOPED_TRACE(name);
    const int before = a.granted(c);
    a.service().videoCondition = c;
    a.service().GetReward();
    EXPECT_EQ(a.granted(c), before + 1);
    EXPECT_EQ(a.totalGrants(), static_cast<int>(c));  // one grant per value routed so far
    EXPECT_EQ(a.pending(), VideoCondition::none);
  }
  // Neither value has a route: 42 lies outside the nine rewards. Both must still end with nothing
  // pending and leave the total alone.
  for (auto stray : {VideoCondition::none, static_cast<VideoCondition>(42)}) {
    a.service().videoCondition = stray;
    a.service().GetReward();
    EXPECT_EQ(a.pending(), VideoCondition::none);
  }
  EXPECT_EQ(a.totalGrants(), 9);
}

TEST(AdsRouting, AnAbsentOrFailingOwnerIsASilentNoOpAndTheRewardIsClearedAllTheSame) {
  Loaded a;
  // The type has to be registered before the scene below can name it in its JSON.
  engine::types().add<RewardOwner>();
  RewardOwner::paid = 0;
  // The routes are bound to the static reference while no owner exists. The owner is looked up
  // when a reward arrives, so one created by a later scene is still found.
  RewardRoutes::bind(VideoCondition::freeCoins, RewardOwner::instance, &RewardOwner::give);
  RewardRoutes::bind(VideoCondition::skipLevel, RewardOwner::instance, &RewardOwner::fail);
  a.start();
  // The reference is static and could outlive an earlier run's owner; clearing it makes the first
  // reward meet no owner.
  RewardOwner::instance.reset();

  a.service().videoCondition = VideoCondition::freeCoins;
  a.service().GetReward();  // no owner in this scene
  EXPECT_EQ(a.pending(), VideoCondition::none);

  // Creating the object runs onCreate, which points the static reference at it, so the same
  // binding now reaches an owner.
  a.w.load(json::array({{{"name", "Owner"}, {"components", {{{"type", "RewardOwner"}}}}}}));
  a.service().videoCondition = VideoCondition::freeCoins;
  a.service().GetReward();
  EXPECT_EQ(RewardOwner::paid, 1);
  a.service().videoCondition = VideoCondition::skipLevel;
  a.service().GetReward();
  EXPECT_EQ(a.pending(), VideoCondition::none);
  // The exception thrown by fail() must be absorbed by the routing without leaving an error line
  // in the log.
  for (const auto& line : a.w.platform.logLines())
    EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

TEST(AdsNotice, AScreenSaysSoWhenThereIsNoVideoAndItsDismissalDropsTheReward) {
  Loaded a;
  a.sdk().setRewardedFill(FillMode::nofill);
  a.sdk().setInterstitialFill(FillMode::nofill);
  a.sdk().setVideoReady(false);
  a.up();
  // The panel starts inactive, so finding it active later proves the notice opened it. It carries
  // the label as well, which is why both fields name the same object.
  a.w.load(json::array(
      {{{"name", "Notice"},
        {"components",
         {{{"type", "NoVideoNotice"}, {"fields", {{"panel", "Panel"}, {"message", "Panel"}}}}}}},
       {{"name", "Panel"}, {"active", false}, {"components", {{{"type", "TextLabel"}}}}}}));
  auto& notice = *a.w.object("Notice").getComponent<game::NoVideoNotice>();

  a.request(VideoCondition::freeCoins);
  notice.showIfNoVideo();
  EXPECT_TRUE(a.w.object("Panel").activeSelf());
  EXPECT_EQ(a.w.object("Panel").getComponent<engine::TextLabel>()->text,
            "No video available right now");
  notice.dismiss();
  EXPECT_FALSE(a.w.object("Panel").activeSelf());
  EXPECT_EQ(a.pending(), VideoCondition::none);

  // The panel was hidden by the dismissal; with a video available, the same two calls must now
  // leave it hidden.
  a.sdk().setVideoReady(true);
  a.request(VideoCondition::freeCoins);
  notice.showIfNoVideo();
  EXPECT_FALSE(a.w.object("Panel").activeSelf()) << "a video is on screen";
}

TEST(AdsNotice, AShowThatFailsAfterItWasTriedCountsAsNoVideo) {
  // The SDKs say a frame or so later that the show they were asked for did not come up; the
  // player saw nothing, so the notice says so then.
  using sdk::ads::LocalAdsSettings;
  struct Case {
    const char* name;
    // Applied to the settings before the world is built, whereas the next member runs on the
    // loaded service.
    std::function<void(LocalAdsSettings&)> sdks;
    std::function<void(Loaded&)> before;  // once the sources have loaded
    bool noVideo;
  } cases[] = {
      {"a video comes up", [](LocalAdsSettings&) {}, [](Loaded&) {}, false},
      {"the rewarded ad fails to show",
       [](LocalAdsSettings& s) { s.rewarded = FillMode::failShow; }, [](Loaded&) {}, true},
      {"the interstitial fails to present",
       [](LocalAdsSettings& s) {
         s.rewarded = FillMode::nofill;
         s.interstitial = FillMode::failShow;
       },
       [](Loaded&) {}, true},
      {"the used interstitial in the slot refuses",
       [](LocalAdsSettings& s) { s.rewarded = FillMode::nofill; },
       [](Loaded& a) {
         a.sdk().setInterstitialFill(FillMode::nofill);  // the slot keeps the ad it shows now
         a.request(VideoCondition::freeCoins);
         a.sdk().finishShowing();
         // Long enough for the first reward to be handed over and for the reload to come back
         // empty, so the next request meets the used ad.
         a.seconds(1);
       },
       true},
      {"the video network fails",
       [](LocalAdsSettings& s) {
         s.rewarded = s.interstitial = FillMode::nofill;
         s.videoResult = ShowResult::failed;
       },
       [](Loaded&) {}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded a({.edit = [&](game::GameSettings& s) { c.sdks(s.localAds); }});
    a.up();
    c.before(a);
    a.w.load(json::array(
        {{{"name", "Notice"},
          {"components", {{{"type", "NoVideoNotice"}, {"fields", {{"panel", "Panel"}}}}}}},
         {{"name", "Panel"}, {"active", false}}}));
    a.request(VideoCondition::is500coinsbyAd);
    // Called once, straight after the request and before any frame has run. A failure is reported
    // during the frames that follow, so the notice has to keep watching after this call returns.
    a.w.object("Notice").getComponent<game::NoVideoNotice>()->showIfNoVideo();
    a.w.frames(3);
    EXPECT_EQ(a.w.object("Panel").activeSelf(), c.noVideo);
    // The flag must follow the late failure too, not just record whether a source was tried at the
    // time of the request.
    EXPECT_EQ(a.service().nothingShownLastRequest(), c.noVideo);
  }
}

}  // namespace
