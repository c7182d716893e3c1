// The ad service's creation, start-up, low-end rule, initialisation and the rules by which it
// reloads its ads.
#include "engine/ui/Widgets.h"
#include "tests/game/ads_world.h"

namespace {

using namespace adstest;
using game::Ads_Manager;
using sdk::ads::AdSource;
using sdk::ads::FillMode;

TEST(AdsStartUp, OnlineItInitialisesOnceAndStartsTheThreeSourcesInOrder) {
  AdsWorld a;
  a.start();
  const auto& ids = game::gameSettings().ads;
  // Comparing the whole list checks the order and also that nothing else was called. Creating the
  // rewarded ad has to come before loading it.
  EXPECT_EQ(a.sdk().calls(),
            (Lines{"initialize " + ids.appID, "createRewardedAd " + ids.rewardedID,
                   "loadAd " + ids.rewardedID, "loadRewardedInterstitial " + ids.rewardedIntID,
                   "video.initialize " + ids.videoNetworkGameId + " testMode=false"}));
  EXPECT_TRUE(a.service().isAdInitialized);
  EXPECT_FALSE(a.service().reqRewardedAdVideo);
  EXPECT_TRUE(a.w.platform.screenNeverSleeps());

  a.seconds(1.5);
  EXPECT_EQ(a.logged("HandleRewardedAdLoaded event received"), 1);
  EXPECT_TRUE(a.service().CheckInitialization());
  // Closing makes the service load another ad, which must not run the initialisation again.
  a.request(VideoCondition::freeCoins);
  a.sdk().closeShowing();
  a.seconds(0.5);
  EXPECT_EQ(a.calls("initialize "), 1) << "never initialised again in the run";
}

TEST(AdsStartUp, OfflineNoSdkIsTouchedAndTheFirstRequestOnlyInitialises) {
  AdsWorld a({.network = engine::Reachability::none});
  a.start();
  // Two seconds offline show that nothing is tried in the background while the device waits.
  a.seconds(2);
  EXPECT_TRUE(a.sdk().calls().empty());
  EXPECT_FALSE(a.service().isAdInitialized);

  a.w.platform.setReachability(engine::Reachability::mobile);
  // The request finds the SDKs untouched and initialises them. No ad can be loaded yet, so it
  // shows nothing, and the pending value stays because no show was tried that could clear it.
  a.request(VideoCondition::is500coinsbyAd);
  EXPECT_TRUE(a.service().isAdInitialized);
  EXPECT_EQ(a.calls("initialize "), 1);
  EXPECT_EQ(a.calls("createRewardedAd "), 1);
  EXPECT_EQ(a.sdk().showingSource(), AdSource::none) << "this request shows nothing";
  EXPECT_TRUE(a.service().nothingShownLastRequest());
  EXPECT_EQ(a.pending(), VideoCondition::is500coinsbyAd) << "left as the screen wrote it";

  // The loads begun by the first request finish in this time, so the same request now finds a
  // rewarded ad.
  a.seconds(1.5);
  a.request(VideoCondition::is500coinsbyAd);
  EXPECT_EQ(a.sdk().showingSource(), AdSource::rewarded) << "the next request can show";
  EXPECT_EQ(a.calls("initialize "), 1);
}

TEST(AdsStartUp, ARequestBeforeTheStartUpInitialisesAndTheStartUpDoesNotAgain) {
  // A screen may ask in the 0.3 s before the first scene switches the service on; whatever the
  // network does at the start-up, the SDKs are initialised once and the service stays usable.
  for (auto atStartUp : {engine::Reachability::wifi, engine::Reachability::none}) {
    SCOPED_TRACE(atStartUp == engine::Reachability::none ? "offline at start-up" : "online");
    AdsWorld a;
    // The service is stored disabled, so loading the scene creates it without running its
    // start-up. That leaves the gap in which the request below arrives.
    a.w.load(json::array({AdsWorld::serviceObject()}));
    a.request(VideoCondition::freeCoins);
    EXPECT_EQ(a.sdk().showingSource(), AdSource::none) << "the request only initialised";
    ASSERT_EQ(a.calls("initialize "), 1);

    // Set after the request has initialised the SDKs, so the start-up alone sees this network
    // state.
    a.w.platform.setReachability(atStartUp);
    a.w.object("ads").component("Ads_Manager").setEnabled(true);
    // The start-up runs in this frame. The counts below include the calls the request made, so
    // each staying at 1 means that the start-up added none.
    a.w.frames(1);
    EXPECT_EQ(a.calls("initialize "), 1);
    EXPECT_EQ(a.calls("createRewardedAd "), 1);
    EXPECT_EQ(a.calls("loadRewardedInterstitial "), 1);
    EXPECT_EQ(a.calls("video.initialize "), 1);
    EXPECT_TRUE(a.service().isAdInitialized);

    // Needed for the offline round, whose last request has to show an ad.
    a.w.platform.setReachability(engine::Reachability::wifi);
    a.seconds(1.5);
    a.service().InitializeAds();  // a control that asks again changes nothing
    EXPECT_TRUE(a.service().CheckInitialization());
    EXPECT_EQ(a.calls("initialize "), 1);
    a.request(VideoCondition::freeCoins);
    EXPECT_EQ(a.sdk().showingSource(), AdSource::rewarded);
  }
}

TEST(AdsStartUp, ButtonsBoundToTheChecksRunThemAndDropTheAnswer) {
  AdsWorld a({.network = engine::Reachability::none});
  // Builds a scene object whose button calls a method of the service by name. The target "ads"
  // must match the name of the service object.
  auto button = [](const char* name, const char* call) {
    return json{
        {"name", name},
        {"components", {{{"type", "Button"}, {"fields", {{"target", "ads"}, {"call", call}}}}}}};
  };
  a.w.load(json::array({AdsWorld::serviceObject(),
                        button("Internet", "Ads_Manager.IsInternetConnection"),
                        button("Check", "Ads_Manager.CheckInitialization")}));
  // The network is off, so this start-up initialises nothing and leaves the work to the Check
  // button.
  a.w.object("ads").component("Ads_Manager").setEnabled(true);
  a.w.frames(1);
  auto click = [&](const char* name) {
    return a.w.object(name).getComponent<engine::Button>()->click();
  };

  // True although the device is offline: the result says that the call was found and run, not what
  // the check answered.
  EXPECT_TRUE(click("Internet"));
  EXPECT_TRUE(click("Check"));
  // The network is still off at this point, so the check initialises the SDKs without asking for a
  // connection. The second click finds them up and adds no call.
  EXPECT_TRUE(a.service().isAdInitialized) << "the offline start-up left it to the first ask";
  EXPECT_EQ(a.calls("initialize "), 1);
  EXPECT_TRUE(click("Check"));
  EXPECT_EQ(a.calls("initialize "), 1);
  // A binding to a method that returns a value must not be reported as a problem by the button
  // code.
  for (const auto& line : a.w.platform.logLines())
    EXPECT_EQ(line.find("[ui]"), std::string::npos) << line;
}

TEST(AdsStartUp, LessThan1500MegabytesIsALowEndDevice) {
  // The flag is never cleared in a run, so the device that is not low-end goes first.
  {
    // The limit itself is not low-end: 1500 leaves the flag alone and 1499 sets it.
    AdsWorld a({.memoryMB = 1500});
    a.start();
    EXPECT_FALSE(Ads_Manager::isLowEndDevice);
  }
  {
    AdsWorld a({.memoryMB = 1499});
    a.start();
    EXPECT_TRUE(Ads_Manager::isLowEndDevice);
  }
}

TEST(AdsStartUp, ALaterServiceObjectDestroysItselfAndTheFirstKeepsEverything) {
  AdsWorld a;
  a.start();
  a.seconds(1.5);
  auto* first = &a.service();
  auto ad = a.service().rewardedAd.load();
  // Serves as a marker: if the second object took over or reset the service, this value would be
  // gone.
  a.service().videoCondition = VideoCondition::skipLevel;

  // The first service survives the scene change, so for a moment there are two. The frame that
  // follows lets the newcomer remove itself before the objects are counted.
  a.w.load(json::array({AdsWorld::serviceObject()}), "Other");
  a.w.frames(1);
  EXPECT_EQ(a.w.countObjects("ads"), 1);
  EXPECT_EQ(&a.service(), first);
  EXPECT_EQ(a.service().rewardedAd.load(), ad);
  EXPECT_EQ(a.pending(), VideoCondition::skipLevel);
  EXPECT_EQ(a.calls("initialize "), 1);
}

TEST(AdsStartUp, TheFirstSceneSwitchesTheServiceOnAfterThreeTenthsOfASecond) {
  AdsWorld a;
  // Uses the real scene list, so the test also covers how the first scene is wired to the service.
  a.w.engine->setSceneList(
      engine::loadSceneList(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/scenes.json"));
  a.w.engine->start(a.w.engine->sceneList().front().name);
  ASSERT_TRUE(Ads_Manager::Instance) << "created with the first scene, stored disabled";
  // The two times stand on either side of 0.3 s: no SDK call at 0.25 s, initialised by 0.4 s.
  a.w.runUntil(0.25);
  EXPECT_TRUE(a.sdk().calls().empty());
  a.w.runUntil(0.4);
  EXPECT_TRUE(a.service().isAdInitialized);
  EXPECT_EQ(a.calls("initialize "), 1);
  // By now the game has moved on to the main menu by itself, so the scene that created the service
  // is gone.
  a.w.runUntil(3.5);
  EXPECT_EQ(a.w.engine->sceneName(), "MainMenu");
  EXPECT_TRUE(Ads_Manager::Instance) << "it outlives the first scene";
}

TEST(AdsStartUp, AnEmptyVideoNetworkIdIsLoggedAndTheOtherSourcesStillLoad) {
  AdsWorld a({.edit = [](game::GameSettings& s) { s.ads.videoNetworkGameId = ""; }});
  a.start();
  EXPECT_EQ(a.logged("error: Video ad network cannot be initialised: the game identifier is "
                     "null or empty."),
            1);
  EXPECT_EQ(a.calls("createRewardedAd "), 1);
  EXPECT_EQ(a.calls("loadRewardedInterstitial "), 1);
  // The prefix covers all calls to the video network, not just its initialisation: with no
  // identifier it is not touched.
  EXPECT_EQ(a.calls("video."), 0);
  a.seconds(1.5);
  EXPECT_TRUE(a.service().rewardedAd.load()->isLoaded());
  EXPECT_TRUE(a.service().rewardedInterstitialAd.load());
}

TEST(AdsStartUp, TheVideoNetworkIsLeftAloneWhenUnsupportedAndOnlyLoggedWhenAlreadyUp) {
  {
    AdsWorld a;
    a.start();
    // Start-up has already initialised the network, so this second call may log its line but must
    // not reach the SDK.
    a.service().InitVideoNetwork();
    EXPECT_EQ(a.logged("Video ad network is already initialised."), 1);
    EXPECT_EQ(a.calls("video.initialize "), 1);
  }
  {
    AdsWorld b;
    // Has to be set before start(), where the service decides whether to bring up the video
    // network.
    b.sdk().setVideoSupported(false);
    b.start();
    EXPECT_EQ(b.calls("video."), 0);
    EXPECT_EQ(b.calls("createRewardedAd "), 1);
    EXPECT_EQ(b.w.platform.logLines().size(), 0u) << "no line for an unsupported platform";
  }
}

TEST(AdsStartUp, AFailedSdkInitialisationCountsAsInitialisedAndLoadsNothing) {
  AdsWorld a({.edit = [](game::GameSettings& s) { s.ads.appID = "not-an-app"; }});
  a.start();
  EXPECT_TRUE(a.service().isAdInitialized);
  // The failed initialisation is the sole call: no ad is created or loaded after it. The flag is
  // set all the same, which is why the request below neither retries nor shows anything.
  EXPECT_EQ(a.sdk().calls(), Lines{"initialize not-an-app"});
  a.request(VideoCondition::freeCoins);
  EXPECT_EQ(a.calls("initialize "), 1) << "not retried";
  EXPECT_EQ(a.sdk().showingSource(), AdSource::none);
}

// ---------------------------------------------------------------- reload rules

TEST(AdsReload, AFailedRewardedLoadIsLoggedOnceAndNotRetriedUntilARewardedAdCloses) {
  AdsWorld a;
  // Set before the start so that the very first load fails. The ten seconds that follow would
  // reveal a timed retry.
  a.sdk().setRewardedFill(FillMode::nofill);
  a.start();
  a.seconds(10);
  EXPECT_EQ(a.logged("HandleRewardedAdFailedToLoad event received with message: No fill."), 1);
  EXPECT_EQ(a.calls("createRewardedAd "), 1);

  a.request(VideoCondition::freeCoins);
  EXPECT_EQ(a.sdk().showingSource(), AdSource::interstitial) << "the other sources still serve";
  a.sdk().finishShowing();
  // Dismissing the interstitial reloads that source alone, so the rewarded slot stays empty here
  // too.
  a.seconds(10);
  EXPECT_EQ(a.calls("createRewardedAd "), 1) << "an interstitial's dismissal loads no rewarded ad";
}

TEST(AdsReload, ClosingARewardedAdLogsAndLoadsTheNextAtOnce) {
  AdsWorld a;
  a.start();
  a.seconds(1.5);
  // Kept to compare with the slot later: a closed ad is replaced by a new object, not loaded
  // again.
  auto shown = a.service().rewardedAd.load();
  a.request(VideoCondition::freeCoins);
  a.sdk().closeShowing();
  a.w.frames(2);  // delivered in the next frame
  EXPECT_EQ(a.logged("HandleRewardedAdClosed event received"), 1);
  EXPECT_EQ(a.calls("createRewardedAd "), 2);
  // The last call being loadAd shows that the new ad was created first and its load asked for
  // right after.
  EXPECT_EQ(a.sdk().calls().back(), "loadAd " + game::gameSettings().ads.rewardedID);
  EXPECT_NE(a.service().rewardedAd.load(), shown);
  EXPECT_FALSE(a.service().reqRewardedAdVideo);
}

TEST(AdsReload, AFailedRewardedShowSetsTheFlagButLoadsNothing) {
  AdsWorld a;
  a.start();
  a.seconds(1.5);
  // Set after loading, so the ad counts as available and is chosen, and the failure comes at the
  // show.
  a.sdk().setRewardedFill(FillMode::failShow);
  a.request(VideoCondition::is2xcoinsbyAd);
  a.w.frames(1);
  EXPECT_EQ(a.logged("HandleRewardedAdFailedToShow event received with message: The ad could not "
                     "be shown."),
            1);
  // Here the flag stays set, while closing an ad leaves it cleared with a new load under way. The
  // five seconds below confirm that the flag alone starts no load.
  EXPECT_TRUE(a.service().reqRewardedAdVideo);
  EXPECT_EQ(a.pending(), VideoCondition::none);
  a.seconds(5);
  EXPECT_EQ(a.calls("createRewardedAd "), 1);
  EXPECT_EQ(a.totalGrants(), 0);
}

TEST(AdsReload, AnInterstitialLoadsRightAfterItsShowAndAgainWhenDismissed) {
  AdsWorld a;
  a.sdk().setRewardedFill(FillMode::nofill);
  a.start();
  a.seconds(1.5);
  const std::string unit = game::gameSettings().ads.rewardedIntID;
  a.request(VideoCondition::freeCoins);
  // A copy of the log taken right after the request, before any frame runs, so its last two
  // entries belong to that one call. The size check keeps the subtraction below from wrapping.
  const Lines calls = a.sdk().calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "showInterstitial " + unit);
  EXPECT_EQ(calls.back(), "loadRewardedInterstitial " + unit) << "in the same call";

  a.sdk().finishShowing();
  a.w.frames(1);
  EXPECT_EQ(a.logged("Rewarded interstitial ad has dismissed presentation."), 1);
  // One load at start-up, one right after the show and one on the dismissal.
  EXPECT_EQ(a.calls("loadRewardedInterstitial "), 3);
}

TEST(AdsReload, AFailedInterstitialLoadKeepsTheAdTheSlotHeld) {
  AdsWorld a;
  a.start();
  a.seconds(1.5);
  auto held = a.service().rewardedInterstitialAd.load();
  ASSERT_TRUE(held);
  // The source now has nothing to offer, so the request below fails. The slot must still hold the
  // earlier ad: emptying it when the request is made would throw away an ad that can still be
  // shown.
  a.sdk().setInterstitialFill(FillMode::nofill);
  a.service().RequestRewardedInterstitial();
  a.seconds(1.5);
  EXPECT_EQ(a.service().rewardedInterstitialAd.load(), held);
}

}  // namespace
