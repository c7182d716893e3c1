// The local ad SDK stand-ins: loads, fills and failures per format, the video that plays on the
// game's time, the two ways of delivering events, their settings and the driver's ad commands.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ads/AdsCommands.h"
#include "sdk/ads/Delivery.h"
#include "sdk/ads/LocalAds.h"

namespace {

using namespace sdk::ads;
using Lines = std::vector<std::string>;

constexpr const char* kApp = "111~222";
// The separator tells the two kinds of id apart: an app id has a tilde and an ad unit id a slash,
// and each is refused in the other's place.
constexpr const char* kUnit = "111/333";
constexpr double kFrame = 1.0 / 60.0;

// Events as text, from whichever thread delivers them.
class Recorder {
 public:
  void add(std::string e) {
    std::lock_guard lock(m_);
    lines_.push_back(std::move(e));
    threads_.insert(std::this_thread::get_id());
  }
  // Hands over the lines and leaves the list empty, so each expectation covers just what arrived
  // since the previous take(). The thread ids are not cleared.
  Lines take() {
    std::lock_guard lock(m_);
    return std::exchange(lines_, {});
  }
  std::set<std::thread::id> threads() {
    std::lock_guard lock(m_);
    return threads_;
  }

 private:
  // Guards both the lines and the thread ids, as events may be added from a delivery thread while
  // the test reads.
  std::mutex m_;
  Lines lines_;
  std::set<std::thread::id> threads_;
};

LocalAdsSettings onMainLoop() {
  LocalAdsSettings s;
  s.deliverOnMainLoop = true;  // with no engine: delivered by drain(), on the test's thread
  return s;
}

// A stand-in with a recorder on every event of the ads it makes.
struct Rig {
  // The SDK is initialised straight away but reports it later, so "initialized" leads the first
  // lines taken after a run. The callbacks hold this Rig's address; it must stay where it was
  // built.
  explicit Rig(LocalAdsSettings s = onMainLoop()) : ads(s) {
    ads.advertising().initialize(kApp, [this] { rec.add("initialized"); });
  }
  // Moves time in whole frames and delivers after each one, so an event takes effect in its own
  // frame. The 1e-9 absorbs rounding in the sum of 1/60 steps: run(1.0) makes 60 steps, not a 61st
  // because the total fell just short. The last drain delivers waiting events even when no frame
  // was due.
  void run(double seconds) {
    for (double t = 0; t + 1e-9 < seconds; t += kFrame) {
      ads.advance(kFrame);
      ads.drain();
    }
    ads.drain();
  }
  // Makes an ad with all its events recorded but does not load it; the test calls loadAd itself
  // and so decides when the latency starts. Failures carry their message into the line, which
  // tells one cause from another.
  std::shared_ptr<RewardedAd> rewarded() {
    auto ad = ads.advertising().createRewardedAd(kUnit);
    ad->loaded.add([this](RewardedAd&, const EventArgs&) { rec.add("loaded"); });
    ad->failedToLoad.add(
        [this](RewardedAd&, const AdErrorEventArgs& a) { rec.add("failedToLoad " + a.message); });
    ad->opening.add([this](RewardedAd&, const EventArgs&) { rec.add("opening"); });
    ad->failedToShow.add(
        [this](RewardedAd&, const AdErrorEventArgs& a) { rec.add("failedToShow " + a.message); });
    ad->userEarnedReward.add([this](RewardedAd&, const Reward& r) { rec.add("earned " + r.type); });
    ad->closed.add([this](RewardedAd&, const EventArgs&) { rec.add("closed"); });
    return ad;
  }
  // Loads an ad and waits for the outcome, then records its events. Gives null when the load
  // fails, after recording the error.
  std::shared_ptr<RewardedInterstitialAd> interstitial() {
    std::shared_ptr<RewardedInterstitialAd> got;
    ads.advertising().loadRewardedInterstitial(
        kUnit, AdRequest{}, [&](std::shared_ptr<RewardedInterstitialAd> ad, auto& error) {
          rec.add(error ? "load error " + *error : "load ok");
          got = ad;
        });
    // The load callback writes to the local got by reference, so it has to be delivered before
    // this method returns; running for the full latency sees to that.
    run(ads.settings().loadLatencySeconds);
    if (!got) return nullptr;
    got->failedToPresent.add([this](RewardedInterstitialAd&, const AdErrorEventArgs& a) {
      rec.add("failedToPresent " + a.message);
    });
    got->presented.add([this](RewardedInterstitialAd&, const EventArgs&) { rec.add("presented"); });
    got->paid.add([this](RewardedInterstitialAd&, const AdValueEventArgs&) { rec.add("paid"); });
    got->dismissed.add([this](RewardedInterstitialAd&, const EventArgs&) { rec.add("dismissed"); });
    return got;
  }
  // For this format the reward comes through a callback given to show(), not through an event of
  // the ad, and is recorded as "reward" where a rewarded ad gives "earned".
  void showInterstitial(RewardedInterstitialAd& ad) {
    ad.show([this](const Reward&) { rec.add("reward"); });
  }

  LocalAds ads;
  Recorder rec;
};

TEST(LocalAdsRewarded, EachFillModeLoadsAndShowsAsTold) {
  struct Case {
    FillMode mode;
    Lines afterLoad, afterShow, afterEnd;
  } cases[] = {
      {FillMode::fill, {"loaded"}, {"opening"}, {"earned reward", "closed"}},
      {FillMode::nofill,
       {"failedToLoad No fill."},
       {"failedToShow The ad is not ready to be shown."},
       {}},
      {FillMode::failShow, {"loaded"}, {"failedToShow The ad could not be shown."}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(fillModeName(c.mode));
    Rig rig;
    rig.ads.setRewardedFill(c.mode);
    auto ad = rig.rewarded();
    ad->loadAd(AdRequest{});
    // Half a second is enough for the initialisation but not for the load; the second half brings
    // the load's outcome, at one second in all.
    rig.run(0.5);
    EXPECT_EQ(rig.rec.take(), Lines{"initialized"}) << "nothing before the load latency";
    EXPECT_FALSE(ad->isLoaded());
    rig.run(0.5);
    EXPECT_EQ(rig.rec.take(), c.afterLoad);
    EXPECT_EQ(ad->isLoaded(), c.mode != FillMode::nofill);
    // Called in the nofill case too: showing an ad that never loaded must give a failure event,
    // not silence.
    ad->show();
    // The answer to show() needs no time to pass, just a delivery.
    rig.ads.drain();
    EXPECT_EQ(rig.rec.take(), c.afterShow);
    rig.run(5.0);
    EXPECT_EQ(rig.rec.take(), c.afterEnd);
    EXPECT_EQ(rig.ads.showingSource(), AdSource::none);
    // Holds after a failed showing as well: in the failShow case the ad was loaded, and the
    // attempt used it up.
    EXPECT_FALSE(ad->isLoaded()) << "a rewarded ad is good for one showing";
  }
}

TEST(LocalAdsRewarded, LoadsFailUntilTheSdkIsInitialised) {
  // Built without a Rig, because a Rig initialises the SDK in its constructor.
  LocalAds ads(onMainLoop());
  auto ad = ads.advertising().createRewardedAd(kUnit);
  std::string error;
  ad->failedToLoad.add([&](RewardedAd&, const AdErrorEventArgs& a) { error = a.message; });
  ad->loadAd(AdRequest{});
  ads.advance(1.0);
  ads.drain();
  EXPECT_EQ(error, "The SDK has not been initialized.");
  // A malformed id throws at the call, unlike the load above, whose failure arrives as an event.
  EXPECT_THROW(ads.advertising().initialize("111/222", {}), std::invalid_argument);
  EXPECT_THROW(ads.advertising().createRewardedAd("111~333"), std::invalid_argument);
}

// Keeps the presenter's calls as text, in order. The list has no lock, so the calls must come on
// the test's own thread.
class RecordingPresenter : public VideoPresenter {
 public:
  void videoStarted(const ShowingVideo& v) override {
    lines.push_back(std::string("started ") + adSourceName(v.source) + " " +
                    std::to_string(static_cast<int>(v.lengthSeconds)));
  }
  void videoEnded(AdSource s, bool completed) override {
    lines.push_back(std::string("ended ") + adSourceName(s) +
                    (completed ? " completed" : " closed"));
  }
  Lines lines;
};

TEST(LocalAdsShowing, AVideoLeftAloneCountsDownAndFinishesAfterItsLength) {
  Rig rig;
  RecordingPresenter presenter;
  rig.ads.setPresenter(&presenter);
  auto ad = rig.rewarded();
  ad->loadAd(AdRequest{});
  rig.run(1.0);
  ad->show();
  ASSERT_EQ(rig.ads.showingSource(), AdSource::rewarded);
  rig.run(2.0);
  ASSERT_TRUE(rig.ads.showing());
  EXPECT_NEAR(rig.ads.showing()->remainingSeconds(), 3.0, 1e-6);
  // The video lasts 5 s, or 300 frames. 120 have passed and this adds 179, leaving one.
  rig.run(3.0 - kFrame);
  EXPECT_EQ(rig.ads.showingSource(), AdSource::rewarded) << "one frame before its end";
  rig.run(kFrame);
  EXPECT_EQ(rig.ads.showingSource(), AdSource::none);
  EXPECT_EQ(presenter.lines, (Lines{"started rewarded 5", "ended rewarded completed"}));
  EXPECT_EQ(rig.rec.take(), (Lines{"initialized", "loaded", "opening", "earned reward", "closed"}));
  // The presenter is declared after the rig and so destroyed before it; it is detached here so
  // that the ads are not left with a pointer to a dead object.
  rig.ads.setPresenter(nullptr);
}

TEST(LocalAdsShowing, ClosingBeforeTheEndEarnsNothingAndOnlyOneVideoShowsAtATime) {
  Rig rig;
  auto first = rig.rewarded();
  auto second = rig.rewarded();
  first->loadAd(AdRequest{});
  second->loadAd(AdRequest{});
  rig.run(1.0);
  rig.rec.take();
  first->show();
  // The second ad is loaded and could be shown by itself; it is refused because the first holds
  // the screen, and the first goes on undisturbed.
  second->show();
  rig.ads.drain();
  EXPECT_EQ(rig.rec.take(), (Lines{"opening", "failedToShow Another ad is already showing."}));
  EXPECT_TRUE(rig.ads.closeShowing());
  rig.ads.drain();
  // There is no "earned" line: closing early reports the end without the reward.
  EXPECT_EQ(rig.rec.take(), Lines{"closed"});
  EXPECT_FALSE(rig.ads.closeShowing()) << "nothing left to close";
  EXPECT_FALSE(rig.ads.finishShowing());
}

TEST(LocalAdsInterstitial, LoadsShowsOnceAndRefusesToShowAgain) {
  Rig rig;
  rig.rec.take();
  auto ad = rig.interstitial();
  ASSERT_TRUE(ad);
  EXPECT_EQ(rig.rec.take(), (Lines{"initialized", "load ok"}));
  rig.showInterstitial(*ad);
  EXPECT_EQ(rig.ads.showingSource(), AdSource::interstitial);
  // Ends the video as watched to its end without running the clock, so the reward is due.
  EXPECT_TRUE(rig.ads.finishShowing());
  rig.ads.drain();
  EXPECT_EQ(rig.rec.take(), (Lines{"presented", "paid", "reward", "dismissed"}));

  // The same object again, with the screen free: an interstitial is good for one showing, and a
  // second attempt reports a failure and puts nothing on screen.
  rig.showInterstitial(*ad);
  rig.ads.drain();
  EXPECT_EQ(rig.rec.take(), Lines{"failedToPresent The ad has already been shown."});
  EXPECT_EQ(rig.ads.showingSource(), AdSource::none);

  auto closed = rig.interstitial();
  rig.rec.take();
  rig.showInterstitial(*closed);
  rig.ads.closeShowing();
  rig.ads.drain();
  EXPECT_EQ(rig.rec.take(), (Lines{"presented", "paid", "dismissed"})) << "closed early: no reward";

  // The fill mode is applied by the next load, which then fails and leaves no ad to return.
  rig.ads.setInterstitialFill(FillMode::nofill);
  EXPECT_EQ(rig.interstitial(), nullptr);
  EXPECT_EQ(rig.rec.take(), Lines{"load error No fill."});
}

TEST(LocalAdsVideoNetwork, ReadinessAndEveryWayAShowEnds) {
  // The result reported depends on the setting and on how the video ends. Set to finished, a video
  // closed early still reports skipped; set to skipped, one played to its end reports skipped too;
  // set to failed, no video appears and the report comes without one.
  struct Case {
    ShowResult setting;
    bool finish;  // ad-finish, else ad-close
    std::optional<ShowResult> reported;
    bool shows;
  } cases[] = {
      {ShowResult::finished, true, ShowResult::finished, true},
      {ShowResult::finished, false, ShowResult::skipped, true},
      {ShowResult::skipped, true, ShowResult::skipped, true},
      {ShowResult::failed, true, ShowResult::failed, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(showResultName(c.setting)) + (c.finish ? " finish" : " close"));
    Rig rig;
    auto& net = rig.ads.video();
    EXPECT_FALSE(net.isInitialized());
    EXPECT_FALSE(net.isReady(kRewardedPlacement));
    EXPECT_THROW(net.initialize("", false), std::invalid_argument);
    net.initialize("4242", true);
    EXPECT_TRUE(net.isInitialized());
    EXPECT_FALSE(net.isReady(kRewardedPlacement)) << "it fetches its first video first";
    rig.run(1.0);
    EXPECT_TRUE(net.isReady(kRewardedPlacement));
    EXPECT_FALSE(net.isReady("otherPlacement"));
    // The switch overrides a video already fetched, and turning it back on makes that video
    // available again without a new wait.
    rig.ads.setVideoReady(false);
    EXPECT_FALSE(net.isReady(kRewardedPlacement));
    rig.ads.setVideoReady(true);

    rig.ads.setVideoResult(c.setting);
    std::vector<ShowResult> got;
    net.show(kRewardedPlacement, ShowOptions{[&](ShowResult r) { got.push_back(r); }});
    EXPECT_EQ(rig.ads.showingSource(), c.shows ? AdSource::video : AdSource::none);
    if (c.shows) {
      EXPECT_FALSE(net.isReady(kRewardedPlacement)) << "not while its video is on screen";
      if (c.finish)
        rig.ads.finishShowing();
      else
        rig.ads.closeShowing();
    }
    rig.ads.drain();
    // One show gives one report, whichever way it ended.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], *c.reported);
  }
}

TEST(LocalAdsDelivery, WorkerThreadsDeliverInOrderAndDrainWaitsForThem) {
  LocalAdsSettings s;  // the default: a thread of each SDK's own
  // With both latencies at zero a single frame brings the initialisation and the load.
  s.initLatencySeconds = 0;
  s.loadLatencySeconds = 0;
  Rig rig(s);
  auto ad = rig.rewarded();
  ad->loadAd(AdRequest{});
  rig.run(kFrame);
  // Nothing is drained between showing and finishing, so the events of both are outstanding
  // together and must still arrive in the order they were raised.
  ad->show();
  rig.ads.finishShowing();
  rig.ads.drain();
  EXPECT_EQ(rig.rec.take(), (Lines{"initialized", "loaded", "opening", "earned reward", "closed"}));
  const auto threads = rig.rec.threads();
  // A single id means one worker delivered every event, and the next check shows it was not the
  // test's thread.
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// drain() must not return while an event is queued or still running, including events that a
// running one hands in; with nothing outstanding it returns at once with the count so far.
TEST(LocalAdsDelivery, DrainWaitsForRunningAndChainedEventsAndCountsThem) {
  Delivery worker(false, {});
  std::atomic<int> done{0};
  worker.deliver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // still running when drained
    done.fetch_add(1);
    // Handed in by an event that is itself still running. The steps of 1 and 10 show which events
    // ran: both give 11.
    worker.deliver([&] { done.fetch_add(10); });
  });
  EXPECT_EQ(worker.drain(), 2u);
  EXPECT_EQ(done.load(), 11);
  // The count is a running total that drain() does not reset, so a second call gives 2 again and
  // not 0.
  EXPECT_EQ(worker.drain(), 2u) << "nothing outstanding";

  Delivery held(true, {});
  int ran = 0;
  for (int i = 0; i < 3; ++i) held.deliver([&] { ++ran; });
  EXPECT_EQ(ran, 0) << "held until drained";
  EXPECT_EQ(held.drain(), 3u);
  EXPECT_EQ(ran, 3);
  held.deliver([&] { ran += 100; });
  // Stopping drops what is queued. Had either late event run, ran would show 100 or 1000 more, and
  // the count would pass 3.
  held.stop();
  held.deliver([&] { ran += 1000; });
  EXPECT_EQ(held.drain(), 3u) << "what was queued at the stop, or after it, never runs";
  EXPECT_EQ(ran, 3);
}

TEST(LocalAdsDelivery, MainLoopDeliveryGoesThroughThePostGiven) {
  std::vector<Delivery::Task> posted;
  LocalAdsSettings s = onMainLoop();
  s.loadLatencySeconds = 0;
  LocalAds ads(s, [&](Delivery::Task t) { posted.push_back(std::move(t)); });
  ads.advertising().initialize(kApp, {});
  auto ad = ads.advertising().createRewardedAd(kUnit);
  bool loaded = false;
  ad->loaded.add([&](RewardedAd&, const EventArgs&) { loaded = true; });
  ad->loadAd(AdRequest{});
  ads.advance(kFrame);
  // With a post function given, drain() does not run the event itself; it was passed to the
  // function and waits in posted.
  ads.drain();
  EXPECT_FALSE(loaded) << "held until the main loop runs what was posted";
  // The load's event is the one entry: initialising with an empty callback posts nothing.
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_TRUE(loaded);
}

TEST(LocalAdsSettingsFile, ReadsEveryKeyAndNamesTheBadOne) {
  LocalAdsSettings s;
  // The reader returns an error text or nothing, so false here means that every key was accepted.
  EXPECT_FALSE(readLocalAdsSettings(nlohmann::json::parse(R"({
    "deliverOnMainLoop": true, "initLatencySeconds": 0, "loadLatencySeconds": 2,
    "videoLengthSeconds": 3, "rewarded": "fail-show", "interstitial": "nofill",
    "videoSupported": false, "videoReady": false, "videoResult": "skipped",
    "earnedReportsPerShow": 2, "reward": {"type": "coins", "amount": 5}})"),
                                    s));
  EXPECT_TRUE(s.deliverOnMainLoop);
  EXPECT_EQ(s.loadLatencySeconds, 2);
  EXPECT_EQ(s.videoLengthSeconds, 3);
  EXPECT_EQ(s.rewarded, FillMode::failShow);
  EXPECT_EQ(s.interstitial, FillMode::nofill);
  EXPECT_FALSE(s.videoSupported);
  EXPECT_EQ(s.videoResult, ShowResult::skipped);
  EXPECT_EQ(s.earnedReportsPerShow, 2);
  EXPECT_EQ(s.reward.type, "coins");

  // Each text is paired with a word its error must contain: an unknown key, a value outside the
  // allowed names, a negative length, an unknown result, a reward without its amount, and a
  // document that is not an object.
  for (auto [text, key] :
       {std::pair{R"({"loadLatency": 1})", "loadLatency"},
        std::pair{R"({"rewarded": "sometimes"})", "rewarded"},
        std::pair{R"({"videoLengthSeconds": -1})", "videoLengthSeconds"},
        std::pair{R"({"videoResult": "done"})", "videoResult"},
        std::pair{R"({"reward": {"type": "coins"}})", "reward"}, std::pair{R"([])", "object"}}) {
    LocalAdsSettings before;
    auto e = readLocalAdsSettings(nlohmann::json::parse(text), before);
    ASSERT_TRUE(e) << text;
    EXPECT_NE(e->find(key), std::string::npos) << *e;
    EXPECT_EQ(before.loadLatencySeconds, LocalAdsSettings{}.loadLatencySeconds) << "left alone";
  }
}

TEST(AdsDriverCommands, SteerTheStandInsAndReportTheVideoOnScreen) {
  Rig rig;
  // The result is empty when the words are no ad command; otherwise it holds an answer, which may
  // itself be a failure with an error text.
  auto run = [&](Lines words) { return runAdsCommand(rig.ads, words); };

  EXPECT_FALSE(run({"press", "x"})) << "not an ad command";
  // Each check reads the live settings right after its command. The rows share one rig, so a row
  // starts from what the earlier ones left: "video ready" has to undo "video none".
  for (auto& [words, check] : std::vector<std::pair<Lines, std::function<bool()>>>{
           {{"ads", "rewarded", "fail-show"},
            [&] { return rig.ads.settings().rewarded == FillMode::failShow; }},
           {{"ads", "rewarded", "nofill"},
            [&] { return rig.ads.settings().rewarded == FillMode::nofill; }},
           {{"ads", "interstitial", "nofill"},
            [&] { return rig.ads.settings().interstitial == FillMode::nofill; }},
           {{"ads", "video", "none"}, [&] { return !rig.ads.settings().videoReady; }},
           {{"ads", "video", "ready"}, [&] { return rig.ads.settings().videoReady; }},
           {{"ads", "video-result", "failed"},
            [&] { return rig.ads.settings().videoResult == ShowResult::failed; }},
       }) {
    auto a = run(words);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->ok) << a->error;
    EXPECT_TRUE(check()) << words[1] << " " << words[2];
  }
  // fail-show is accepted for rewarded ads but not for interstitials. The others are an unknown
  // value, a missing word, an unknown format and a word too many.
  for (const Lines& bad : std::vector<Lines>{{"ads", "interstitial", "fail-show"},
                                             {"ads", "video", "maybe"},
                                             {"ads", "rewarded"},
                                             {"ads", "banner", "fill"},
                                             {"ad-showing", "now"}}) {
    auto a = run(bad);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_FALSE(a->error.empty());
  }

  // Having no video is a normal answer for ad-showing, which reports "none", but a failure for
  // ad-finish, which needs one to act on.
  EXPECT_EQ(run({"ad-showing"})->source, "none");
  EXPECT_FALSE(run({"ad-finish"})->ok) << "no video is showing";
  // The table above left rewarded ads on nofill; without this the load would fail and there would
  // be no video to close.
  run({"ads", "rewarded", "fill"});
  auto ad = rig.rewarded();
  ad->loadAd(AdRequest{});
  rig.run(1.0);
  ad->show();
  EXPECT_EQ(run({"ad-showing"})->source, "rewarded");
  EXPECT_TRUE(run({"ad-close"})->ok);
  // The screen is free as soon as the command returns, before the closing events are delivered.
  EXPECT_EQ(run({"ad-showing"})->source, "none");
}

}  // namespace
