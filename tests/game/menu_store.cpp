// The store frame and its memory of where it was opened from, the video requests of the menu
// and every reward the ad service routes back to it.
#include <limits>

#include "game/ads/RewardRoutes.h"
#include "sdk/analytics/Analytics.h"
#include "tests/game/menu_world.h"

namespace {

using engine::Reachability;
using game::RewardRoutes;
using game::VideoCondition;
using menutest::MenuWorld;
using Lines = std::vector<std::string>;

// Each list starts from the main panel and goes one panel deeper than the one before. selectCar
// works without a purchase because a first run already owns car 0.
const Lines kToGarage = {"openGaragePanel"};
const Lines kToModes = {"openGaragePanel", "selectCar"};
const Lines kToLevels = {"openGaragePanel", "selectCar", "openLevelSelectionPanel"};

// Runs the actions by name, in order; an empty list leaves the menu on its main panel.
void go(MenuWorld& m, const Lines& actions) {
  for (auto& a : actions) m.call(a);
}

// ---------------------------------------------------------------- the store frame

TEST(MenuStore, ItHidesThePanelItWasOpenedFromAndShowsItAgainWhenClosed) {
  struct Case {
    const char* from;
    Lines actions;
  } cases[] = {{"Main", {}},
               {"Garage", kToGarage},
               {"ModeSelection", kToModes},
               {"LevelSelection", kToLevels}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    MenuWorld m;
    m.started();
    go(m, c.actions);
    // Taken after the walk to the panel and before the store opens, so the checks compare with
    // this panel's own state rather than a fixed value.
    const bool camera = m.shown("GarageCamera");
    const int clicks = m.clicks();
    m.menu().openStorePanel();
    EXPECT_TRUE(m.shown("Store"));
    EXPECT_TRUE(m.shown("CoinsPage"));
    EXPECT_FALSE(m.shown(c.from));
    // By now the original panel is hidden. Were this second call to note the current panel again,
    // it would find none, and closing could not bring the right one back.
    m.menu().openStorePanel();  // a store button while the store is up: nothing
    EXPECT_EQ(m.shown("GarageCamera"), camera) << "the camera is left alone";
    m.menu().closeStorePanel();
    EXPECT_FALSE(m.shown("Store"));
    EXPECT_TRUE(m.shown(c.from));
    EXPECT_EQ(m.clicks(), clicks) << "no click either way";
    // Hidden by hand so that a second close has something to reveal. If the memory outlived the
    // first close, the panel would reappear here.
    m.at(c.from).setActive(false);
    m.menu().closeStorePanel();
    EXPECT_FALSE(m.shown(c.from)) << "the memory is cleared by closing";
  }
}

TEST(MenuStore, OpenedOverNoMainPanelItHidesNothingAndShowsNothingWhenClosed) {
  MenuWorld m;
  m.started();
  m.at("Main").setActive(false);  // say, the day reward popup hid it
  m.menu().openStorePanel();
  EXPECT_TRUE(m.shown("Store"));
  m.menu().closeStorePanel();
  // With no main panel on show there is nothing to remember, so closing must not fall back to a
  // default such as Main.
  for (const char* p : {"Main", "Garage", "ModeSelection", "LevelSelection"})
    EXPECT_FALSE(m.shown(p)) << p;
}

TEST(MenuStore, ItDoesNotOpenWhileTheDayRewardPopupIsUp) {
  MenuWorld m;
  m.started();
  bool popupUp = true;
  // The query captures the flag by reference, so clearing it later lets the same menu open the
  // store without installing another query.
  game::dailyscreens::setPopupPanelQuery([&] { return popupUp; });
  m.menu().openStorePanel();
  EXPECT_FALSE(m.shown("Store"));
  EXPECT_TRUE(m.shown("Main"));
  popupUp = false;
  m.menu().openStorePanel();
  EXPECT_TRUE(m.shown("Store"));
}

TEST(MenuStore, ItShowsTheOfferCountersWhenOpened) {
  MenuWorld m;
  m.started();
  // Saved after the start, so the labels can be right only if opening the store reads the
  // counters. Offers 1 and 4 have no saved counter and show 0.
  m.w.save.setInt("Adcount2", 1);
  m.w.save.setInt("Adcount3", 2);
  m.menu().openStorePanel();
  EXPECT_EQ((Lines{m.text("AdCoins1"), m.text("AdCoins2"), m.text("AdCoins3"), m.text("AdCoins4")}),
            (Lines{"0", "1", "2", "0"}));
}

TEST(MenuStore, OneCoinShortOfTheCarOpensTheStoreFromTheGarage) {
  MenuWorld m;
  m.w.save.setInt("coins", 499);
  m.started();
  go(m, kToGarage);
  // Moves from car 0 to car 1, the first car for sale. With 499 coins the purchase must take
  // nothing and write no car1 key.
  m.menu().NextCar();
  m.menu().purchaseCar();
  EXPECT_TRUE(m.shown("Store"));
  EXPECT_FALSE(m.shown("Garage"));
  EXPECT_EQ(m.saved("coins"), 499);
  EXPECT_FALSE(m.has("car1"));
  m.menu().closeStorePanel();
  EXPECT_TRUE(m.shown("Garage"));
}

// ---------------------------------------------------------------- video requests

// A menu with the ad service up and its videos loaded.
struct WithAds : MenuWorld {
  explicit WithAds(Reachability network = Reachability::wifi)
      : MenuWorld({.ads = true, .network = network}) {
    // The start comes first, then 1.5 s for the ad service to come up and load its videos. Without
    // that wait a request could find no video ready, and the online rows would fail for the wrong
    // reason.
    started();
    seconds(1.5);
  }
};

TEST(MenuVideos, EachVideoButtonAsksForItsRewardOnlyOnline) {
  struct Case {
    const char* op;
    VideoCondition wanted;
  } cases[] = {{"unlockCarsByAds", VideoCondition::isUnlockCarAds},
               {"callAdsMAnagerReward", VideoCondition::freeCoins},
               {"unlockallcarsbyad", VideoCondition::unlockallcarad}};
  for (const auto& c : cases) {
    for (auto network : {Reachability::wifi, Reachability::none}) {
      SCOPED_TRACE(std::string(c.op) + " " + engine::reachabilityName(network));
      WithAds m(network);
      m.call(c.op);
      const bool online = network != Reachability::none;
      // The pending condition is what later links a finished video to its reward, so offline it
      // must stay none and not keep a reward that no video will earn.
      EXPECT_EQ(m.pending(), online ? c.wanted : VideoCondition::none);
      EXPECT_EQ(m.videoShowing(), online);
      EXPECT_EQ(m.clicks(), 0);
    }
  }
}

TEST(MenuVideos, StoreOffersAskForAVideoAndLogTheirPressUntilOffersThreeAndFourHavePaid) {
  struct Case {
    int offer, counter;
    bool online;
    // The two results are separate. Offline, a press shows no video but is still logged, even for
    // offer 3 at 2. Online, offers 3 and 4 at 2 do neither, while offer 1 has no such limit, as
    // its row at 5 shows.
    bool video, event;
  } cases[] = {
      {1, 0, true, true, true},   {2, 1, true, true, true},   {3, 1, true, true, true},
      {4, 0, true, true, true},   {3, 2, true, false, false}, {4, 2, true, false, false},
      {1, 5, true, true, true},   {1, 0, false, false, true}, {3, 2, false, false, true},
      {4, 2, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("offer " + std::to_string(c.offer) + " at " + std::to_string(c.counter) +
                 (c.online ? " online" : " offline"));
    WithAds m(c.online ? Reachability::wifi : Reachability::none);
    // Written after the start, so the press has to read the counter from the save at that moment.
    m.w.save.setInt("Adcount" + std::to_string(c.offer), c.counter);
    m.call("getCoinsByAds " + std::to_string(c.offer));
    EXPECT_EQ(m.pending(), c.video ? VideoCondition::isCoinsbyAds : VideoCondition::none);
    EXPECT_EQ(m.videoShowing(), c.video);
    // Compares the whole list, so a press logged twice or under another offer's number fails too.
    EXPECT_EQ(sdk::Analytics::eventsThisRun(),
              c.event ? Lines{"StoreOffer" + std::to_string(c.offer)} : Lines{});
  }
}

// ---------------------------------------------------------------- rewards

// Asks for offer t's video and has the ad service route its reward `videos` times.
void watchOffer(MenuWorld& m, int offer, int videos) {
  for (int i = 0; i < videos; ++i) {
    // The request has to precede the reward: the route carries only the condition, so the offer
    // number can come only from this call.
    m.call("getCoinsByAds " + std::to_string(offer));
    // Hands the reward over directly without finishing the video, which therefore may remain on
    // screen. A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_TRUE(RewardRoutes::route(VideoCondition::isCoinsbyAds));
  }
}

TEST(MenuRewards, EachStoreOfferPaysAtItsCountAndOnlyTheCoinOffersStartOver) {
  // Offer 1 pays 500 per video. Offer 2 needs two: after three videos its counter has gone 1, back
  // to 0 with 1000 coins paid, then 1 again. Offers 3 and 4 unlock at 2 and stay there, which is
  // what later marks them as used up.
  struct Case {
    int offer, videos;
    int coins;
    std::string counterShown;
    int counterSaved;
    bool allLevels, allCars;
  } cases[] = {
      {1, 1, 500, "0", 0, false, false},  {1, 3, 1500, "0", 0, false, false},
      {2, 1, 0, "1", 1, false, false},    {2, 2, 1000, "0", 0, false, false},
      {2, 3, 1000, "1", 1, false, false}, {3, 1, 0, "1", 1, false, false},
      {3, 2, 0, "2", 2, true, false},     {4, 1, 0, "1", 1, false, false},
      {4, 2, 0, "2", 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("offer " + std::to_string(c.offer) + ", " + std::to_string(c.videos) + " videos");
    WithAds m;
    m.menu().openStorePanel();
    watchOffer(m, c.offer, c.videos);
    EXPECT_EQ(m.saved("coins"), c.coins);
    // Rows that pay no coins check the saved balance but not the label.
    if (c.coins) {
      EXPECT_EQ(m.text("Coins"), std::to_string(c.coins));
    }
    EXPECT_EQ(m.text("AdCoins" + std::to_string(c.offer)), c.counterShown);
    EXPECT_EQ(m.saved("Adcount" + std::to_string(c.offer)), c.counterSaved);
    // The saved number is one less than the eight levels, yet 7 is enough to show the eighth
    // level's button.
    EXPECT_EQ(m.saved("Levels"), c.allLevels ? 7 : 0);
    EXPECT_EQ(m.shown("Play8"), c.allLevels) << "the last level's button";
    EXPECT_EQ(m.saved("car5"), c.allCars ? 1 : 0);
    // Offer 4 also raises the counter of the separate unlock-all-cars video by one, and the label
    // below shows the same number.
    EXPECT_EQ(m.saved("unlockallcarsreward"), c.allCars ? 1 : 0);
    if (c.allCars) {
      EXPECT_EQ(m.text("UnlockCarAdText"), "1");
    }
  }
}

TEST(MenuRewards, OffersThreeAndFourRefuseAfterTheirReward) {
  for (int offer : {3, 4}) {
    SCOPED_TRACE(offer);
    WithAds m;
    watchOffer(m, offer, 2);
    // The videos requested by watchOffer were rewarded but not finished. This close and the reset
    // of the condition below clear what they left, so that a pending condition or a showing video
    // afterwards could come only from the new press.
    m.host->ads().closeShowing();
    m.seconds(0.5);
    game::Ads_Manager::Instance->videoCondition = VideoCondition::none;
    m.call("getCoinsByAds " + std::to_string(offer));
    EXPECT_EQ(m.pending(), VideoCondition::none);
    EXPECT_FALSE(m.videoShowing());
    EXPECT_EQ(m.saved("Adcount" + std::to_string(offer)), 2);
  }
}

TEST(MenuRewards, FreeCoinsPayEveryVideoAndABalanceAtTheTopStaysThere) {
  WithAds m;
  // Routed without a request, so this checks the payment alone: two videos at 100 coins make 200.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(RewardRoutes::route(VideoCondition::freeCoins));
  EXPECT_EQ(m.saved("coins"), 200);
  EXPECT_EQ(m.text("Coins"), "200");
  // 50 below the largest 32-bit value, so another 100 would pass the top by 50. The balance must
  // stop at the maximum and not wrap to a negative number.
  m.w.save.setInt("coins", std::numeric_limits<int32_t>::max() - 50);
  ASSERT_TRUE(RewardRoutes::route(VideoCondition::freeCoins));
  EXPECT_EQ(m.saved("coins"), std::numeric_limits<int32_t>::max());
}

TEST(MenuRewards, AWatchedVideoReachesTheMenuThroughTheAdService) {
  WithAds m;
  m.call("callAdsMAnagerReward");
  // Here the video is really finished, unlike in the tests that call the route themselves, so
  // request, delay and hand-over are covered together.
  ASSERT_TRUE(m.host->ads().finishShowing());
  m.seconds(0.3);  // the ad service hands the reward over after a fifth of a second
  EXPECT_EQ(m.saved("coins"), 100);
  EXPECT_EQ(m.pending(), VideoCondition::none);
}

TEST(MenuRewards, ACarUnlocksAfterItsNumberOfVideos) {
  struct Case {
    int car;
    // Its length is the number of videos the car needs: one for cars 1 and 2, two for cars 3 and
    // 5.
    std::vector<std::string> leftAfterEach;  // adCars after each video; the last one unlocks
  } cases[] = {{1, {"0"}}, {2, {"0"}}, {3, {"1", "0"}}, {5, {"1", "0"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("car " + std::to_string(c.car));
    WithAds m;
    go(m, kToGarage);
    // The garage opens on car 0, so stepping as many times as the car's number puts it on show.
    // The reward names no car and goes to the one shown.
    for (int i = 0; i < c.car; ++i) m.menu().NextCar();
    const std::string key = "car" + std::to_string(c.car);
    for (std::size_t v = 0; v < c.leftAfterEach.size(); ++v) {
      // For car 3 this is false at v = 0, when one video is still needed, and true at v = 1. The
      // select button and the two purchase buttons swap on that step.
      const bool last = v + 1 == c.leftAfterEach.size();
      ASSERT_TRUE(RewardRoutes::route(VideoCondition::isUnlockCarAds));
      EXPECT_EQ(m.text("AdCars"), c.leftAfterEach[v]);
      EXPECT_EQ(m.saved(key), last ? 1 : 0);
      EXPECT_EQ(m.shown("Select"), last);
      EXPECT_EQ(m.shown("Purchase"), !last);
      EXPECT_EQ(m.shown("PurchaseAds"), !last);
    }
    // The saved counter goes up while the label counts down, and unlocking does not reset it: car
    // 3 ends with 2 saved and "0" shown.
    EXPECT_EQ(m.saved("AdcountCars" + std::to_string(c.car)),
              static_cast<int>(c.leftAfterEach.size()));
  }
}

TEST(MenuRewards, TheSecondUnlockAllCarsVideoOwnsEveryCarAndLaterOnesOnlyCount) {
  WithAds m;
  go(m, kToGarage);
  m.menu().NextCar();  // car 1, locked, on show
  ASSERT_TRUE(RewardRoutes::route(VideoCondition::unlockallcarad));
  EXPECT_EQ(m.text("UnlockCarAdText"), "1");
  // The first video is only counted; car 1 gets no key at all, not even a 0.
  EXPECT_FALSE(m.has("car1"));
  ASSERT_TRUE(RewardRoutes::route(VideoCondition::unlockallcarad));
  EXPECT_EQ(m.saved("unlockallcarsreward"), 2);
  for (int i = 0; i < menutest::kCars; ++i) EXPECT_EQ(m.saved("car" + std::to_string(i)), 1) << i;
  EXPECT_TRUE(m.shown("Select")) << "the car on show gets its select button";
  EXPECT_FALSE(m.shown("Purchase"));
  m.w.save.setInt("car4", 0);  // a marker: a third video must not grant again
  ASSERT_TRUE(RewardRoutes::route(VideoCondition::unlockallcarad));
  // The counter goes on past 2. Granting happens on reaching exactly the second video, so the 0
  // put into car4 survives the third.
  EXPECT_EQ(m.saved("unlockallcarsreward"), 3);
  EXPECT_EQ(m.text("UnlockCarAdText"), "3");
  EXPECT_EQ(m.saved("car4"), 0);
}

}  // namespace
