/*
 * Simulates an advertising SDK and a video ad network in memory, on a clock that moves when
 * advance() is called. Both SDK objects and the ads they hand out work on one Core, where requests
 * become timed entries that later raise events through one of two deliveries. A single slot holds
 * the video on screen whatever its format, so while one plays the others refuse to show. Presenter
 * calls are collected under Core's mutex and made once it is released. Ads refer to Core weakly,
 * so loading or showing one throws after Core is gone.
 */
#include "sdk/ads/LocalAds.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "engine/core/EnumTable.h"

namespace sdk::ads {

namespace {

// One table per enumeration: the driver's words, the settings file and the logs all read these.
constexpr auto kFillModes = engine::makeEnumTable<FillMode>(
    {{FillMode::fill, "fill"}, {FillMode::nofill, "nofill"}, {FillMode::failShow, "fail-show"}});
static_assert(kFillModes.distinct());

constexpr auto kAdSources =
    engine::makeEnumTable<AdSource>({{AdSource::none, "none"},
                                     {AdSource::rewarded, "rewarded"},
                                     {AdSource::interstitial, "interstitial"},
                                     {AdSource::video, "video"}});
static_assert(kAdSources.distinct());

constexpr auto kShowResults =
    engine::makeEnumTable<ShowResult>({{ShowResult::failed, "failed"},
                                       {ShowResult::skipped, "skipped"},
                                       {ShowResult::finished, "finished"}});
static_assert(kShowResults.distinct());

}  // namespace

const char* fillModeName(FillMode m) { return kFillModes.name(m); }
bool parseFillMode(const std::string& text, FillMode& out) { return kFillModes.parse(text, out); }
const char* adSourceName(AdSource s) { return kAdSources.name(s); }
const char* showResultName(ShowResult r) { return kShowResults.name(r); }
bool parseShowResult(const std::string& text, ShowResult& out) {
  return kShowResults.parse(text, out);
}

namespace {

// Empty text is refused, so a missing half of an identifier fails too. The lambda takes unsigned
// char because std::isdigit is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool allDigits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "<publisher>~<app>" for apps, "<publisher>/<unit>" for ad units: the forms the SDK issues.
bool numberPair(const std::string& s, char sep) {
  const auto at = s.find(sep);
  return at != std::string::npos && allDigits(s.substr(0, at)) && allDigits(s.substr(at + 1));
}

// The stand-in's fixed texts for failures, in the style of an SDK's error messages.
constexpr const char* kNoFill = "No fill.";
constexpr const char* kNotInitialized = "The SDK has not been initialized.";
constexpr const char* kNotReady = "The ad is not ready to be shown.";
constexpr const char* kBusy = "Another ad is already showing.";
constexpr const char* kShowFailed = "The ad could not be shown.";
constexpr const char* kShownBefore = "The ad has already been shown.";

}  // namespace

class LocalRewardedAd;
class LocalInterstitialAd;

// LocalAds owns this through a shared_ptr, while SDK objects and ads keep weak_ptrs to it. That
// breaks the cycle that would otherwise form, since the timeline and the current showing hold ads
// strongly.
struct LocalAds::Core {
  using PresenterCalls = std::vector<std::function<void()>>;

  struct Timed {
    double due;
    uint64_t seq;
    std::function<void()> fn;  // runs with the lock held
  };
  // Holds the ad strongly, so it survives until its closing events even if the game drops it. The
  // pointer that matches info.source must be set, because endShowing() dereferences it without a
  // check.
  struct Showing {
    ShowingVideo info;
    std::shared_ptr<LocalRewardedAd> rewarded;
    std::shared_ptr<LocalInterstitialAd> interstitial;
    std::function<void(const Reward&)> onReward;
    std::function<void(ShowResult)> onResult;
  };

  Core(LocalAdsSettings s, const Delivery::PostToMain& post)
      : settings(s),
        adDelivery(s.deliverOnMainLoop, post),
        videoDelivery(s.deliverOnMainLoop, post) {}

  // Everything below is guarded by `mutex`. Events are handed to a delivery with the lock held,
  // so they keep the order in which the stand-in decided them; the presenter is called after
  // the lock is released, since it may well ask what is showing.
  mutable std::mutex mutex;
  LocalAdsSettings settings;
  double now = 0;
  uint64_t nextSeq = 0;
  std::vector<Timed> timeline;
  bool initializeCalled = false;
  bool videoInitialized = false;
  double videoReadyAt = 0;
  // One slot for all three formats. Empty means nothing is on screen, and startShowing() expects
  // it to be empty: overwriting a showing would lose its closing events.
  std::optional<Showing> current;
  VideoPresenter* presenter = nullptr;
  std::vector<std::string> calls;

  Delivery adDelivery;
  Delivery videoDelivery;

  // Schedules fn for a later runDue(); the caller holds the mutex. A negative delay counts as
  // zero, which still means waiting for the next advance() rather than running now.
  void after(double seconds, std::function<void()> fn) {
    timeline.push_back({now + std::max(0.0, seconds), nextSeq++, std::move(fn)});
  }
  void toAds(Delivery::Task t) { adDelivery.deliver(std::move(t)); }
  void toVideo(Delivery::Task t) { videoDelivery.deliver(std::move(t)); }

  // Needs the mutex held. The 1e-9 absorbs rounding in the summed clock: ten steps of 0.1 add up
  // to just under 1.0, and a video due at 1.0 would otherwise wait one more frame. A showing of
  // any format makes the network not ready.
  bool videoReady(const std::string& placement) const {
    return placement == kRewardedPlacement && videoInitialized && now + 1e-9 >= videoReadyAt &&
           settings.videoReady && !current;
  }

  // The caller sets the source, the matching ad and its callbacks; length and reward are copied
  // from the settings here, so a later change of length leaves this video alone. The presenter
  // gets its own copy of info, taken before s is moved into the slot.
  void startShowing(Showing s, PresenterCalls& pc) {
    s.info.lengthSeconds = settings.videoLengthSeconds;
    s.info.elapsedSeconds = 0;
    s.info.reward = settings.reward;
    if (presenter) pc.push_back([p = presenter, info = s.info] { p->videoStarted(info); });
    current = std::move(s);
  }

  // Ends the video on screen: played to the end (completed) or closed before it.
  void endShowing(bool completed, PresenterCalls& pc);
  void runDue();
};

// ---------------------------------------------------------------- the ad objects

class LocalRewardedAd final : public RewardedAd,
                              public std::enable_shared_from_this<LocalRewardedAd> {
 public:
  // A load goes from created through loading to loaded or failedToLoad, and a showing from loaded
  // through showing to used. A failed or used ad may be loaded again, so one object can serve
  // several rounds.
  enum class State { created, loading, loaded, failedToLoad, showing, used };

  LocalRewardedAd(std::weak_ptr<LocalAds::Core> core, std::string unit)
      : core_(std::move(core)), unit_(std::move(unit)) {}

  const std::string& adUnitId() const override { return unit_; }

  // The outcome is decided when the latency has passed, not here. With a latency of 1.0, a load at
  // 0 still succeeds if initialize() comes at 0.3, and a fill mode changed in between counts as
  // well.
  void loadAd(const AdRequest&) override {
    auto core = lockCore();
    std::lock_guard lock(core->mutex);
    core->calls.push_back("loadAd " + unit_);
    if (state_ == State::loading || state_ == State::loaded) return;  // one load at a time
    state_ = State::loading;
    auto self = shared_from_this();
    // Keeps the ad alive until the load completes. Core is captured as a raw pointer because the
    // entry lives in Core's own timeline and runs from there; a shared_ptr would make Core own
    // itself.
    core->after(core->settings.loadLatencySeconds, [self, c = core.get()] {
      if (!c->initializeCalled || c->settings.rewarded == FillMode::nofill) {
        self->state_ = State::failedToLoad;
        std::string message = c->initializeCalled ? kNoFill : kNotInitialized;
        c->toAds([self, message] { self->failedToLoad.raise(*self, {message}); });
      } else {
        self->state_ = State::loaded;
        c->toAds([self] { self->loaded.raise(*self, {}); });
      }
    });
  }

  bool isLoaded() const override {
    auto core = lockCore();
    std::lock_guard lock(core->mutex);
    return state_ == State::loaded;
  }

  // Refusals arrive as failedToShow events, not as exceptions. Not being loaded or finding another
  // video on screen leaves the state as it was, so a loaded ad can be shown later; the failShow
  // mode uses the ad up.
  void show() override {
    auto core = lockCore();
    LocalAds::Core::PresenterCalls pc;
    {
      std::lock_guard lock(core->mutex);
      core->calls.push_back("show " + unit_);
      auto self = shared_from_this();
      auto fail = [&](const char* message) {
        core->toAds([self, m = std::string(message)] { self->failedToShow.raise(*self, {m}); });
      };
      if (state_ != State::loaded) {
        fail(kNotReady);
      } else if (core->current) {
        fail(kBusy);
      } else if (core->settings.rewarded == FillMode::failShow) {
        state_ = State::used;
        fail(kShowFailed);
      } else {
        state_ = State::showing;
        core->toAds([self] { self->opening.raise(*self, {}); });
        LocalAds::Core::Showing s;
        s.info.source = AdSource::rewarded;
        s.rewarded = self;
        core->startShowing(std::move(s), pc);
      }
    }
    // The mutex is free by now, so the presenter can call back into LocalAds. It is not recursive,
    // and calling from inside the block above would deadlock on showing().
    for (auto& call : pc) call();
  }

  State state_ = State::created;  // guarded by the core's mutex

 private:
  // The returned shared_ptr keeps Core alive for the whole call. Callers declare it before their
  // lock_guard, so the mutex is unlocked before Core can be destroyed.
  std::shared_ptr<LocalAds::Core> lockCore() const {
    auto core = core_.lock();
    if (!core) throw std::runtime_error("ads: the advertising SDK has shut down");
    return core;
  }

  std::weak_ptr<LocalAds::Core> core_;
  std::string unit_;
};

// Comes into being already loaded, so it needs no load states, just a flag for its one showing. It
// has to be owned by a shared_ptr, as loadRewardedInterstitial() arranges, because show() calls
// shared_from_this().
class LocalInterstitialAd final : public RewardedInterstitialAd,
                                  public std::enable_shared_from_this<LocalInterstitialAd> {
 public:
  LocalInterstitialAd(std::weak_ptr<LocalAds::Core> core, std::string unit)
      : core_(std::move(core)), unit_(std::move(unit)) {}

  const std::string& adUnitId() const override { return unit_; }

  // onReward is kept when the video starts and dropped on every refusal, so a failed show never
  // calls it. Being refused because another video is playing does not set shown_, and the same ad
  // can be tried again afterwards.
  void show(std::function<void(const Reward&)> onReward) override {
    auto core = core_.lock();
    if (!core) throw std::runtime_error("ads: the advertising SDK has shut down");
    LocalAds::Core::PresenterCalls pc;
    {
      std::lock_guard lock(core->mutex);
      core->calls.push_back("showInterstitial " + unit_);
      auto self = shared_from_this();
      auto fail = [&](const char* message) {
        core->toAds([self, m = std::string(message)] { self->failedToPresent.raise(*self, {m}); });
      };
      // An interstitial is good for one showing; asked again, it refuses rather than replaying.
      if (shown_) {
        fail(kShownBefore);
      } else if (core->current) {
        fail(kBusy);
      } else if (core->settings.interstitial == FillMode::failShow) {
        shown_ = true;
        fail(kShowFailed);
      } else {
        shown_ = true;
        // Both events go out as one task, so nothing else on this delivery can come between
        // presented and paid.
        core->toAds([self] {
          self->presented.raise(*self, {});
          self->paid.raise(*self, {AdValue{1000, "USD"}});
        });
        LocalAds::Core::Showing s;
        s.info.source = AdSource::interstitial;
        s.interstitial = self;
        s.onReward = std::move(onReward);
        core->startShowing(std::move(s), pc);
      }
    }
    for (auto& call : pc) call();
  }

 private:
  std::weak_ptr<LocalAds::Core> core_;
  std::string unit_;
  bool shown_ = false;  // guarded by the core's mutex
};

// Needs the mutex held and does nothing when no video is showing. It is defined after the ad
// classes because it reaches into them, which is also why state_ is public.
void LocalAds::Core::endShowing(bool completed, PresenterCalls& pc) {
  if (!current) return;
  // The slot is emptied before any event is queued, so a handler that reacts by showing the next
  // ad does not find this one still in the way.
  Showing s = std::move(*current);
  current.reset();
  const Reward reward = settings.reward;
  switch (s.info.source) {
    case AdSource::rewarded: {
      auto ad = s.rewarded;
      ad->state_ = LocalRewardedAd::State::used;
      // Rewards are queued before closed, so the game knows the outcome by the time the ad goes
      // away. The count is read now: 0 gives a completed video without a reward, 2 reports the
      // same reward twice.
      if (completed)
        for (int i = 0; i < settings.earnedReportsPerShow; ++i)
          toAds([ad, reward] { ad->userEarnedReward.raise(*ad, reward); });
      toAds([ad] { ad->closed.raise(*ad, {}); });
      break;
    }
    case AdSource::interstitial: {
      auto ad = s.interstitial;
      if (completed && s.onReward) toAds([cb = s.onReward, reward] { cb(reward); });
      toAds([ad] { ad->dismissed.raise(*ad, {}); });
      break;
    }
    case AdSource::video: {
      // Finished needs both a video played out and a setting of finished. A completed video with
      // the setting at skipped reports skipped, and so does one whose setting became failed while
      // it was playing.
      const ShowResult result = completed && settings.videoResult == ShowResult::finished
                                    ? ShowResult::finished
                                    : ShowResult::skipped;
      if (s.onResult) toVideo([cb = s.onResult, result] { cb(result); });
      break;
    }
    case AdSource::none:
      break;
  }
  if (presenter)
    pc.push_back(
        [p = presenter, src = s.info.source, completed] { p->videoEnded(src, completed); });
}

// Needs the mutex held, because the entries change ad states and settings-dependent results
// without locking themselves.
void LocalAds::Core::runDue() {
  // Due work in the order it was scheduled; work it schedules waits for a later advance.
  if (timeline.empty()) return;
  std::vector<Timed> due;
  // Entries still waiting stay in front and the due ones gather from split onwards. They are moved
  // out before running, because an entry that called after() would grow the timeline and
  // invalidate its iterators.
  auto split = std::stable_partition(timeline.begin(), timeline.end(),
                                     [&](const Timed& t) { return t.due > now + 1e-9; });
  due.assign(std::make_move_iterator(split), std::make_move_iterator(timeline.end()));
  timeline.erase(split, timeline.end());
  // Scheduling order wins over due time. If entry 4 is due at 2.0 and entry 5 at 1.5, an advance
  // from 1 to 3 runs 4 before 5.
  std::sort(due.begin(), due.end(), [](const Timed& a, const Timed& b) { return a.seq < b.seq; });
  for (auto& t : due) t.fn();
}

// ---------------------------------------------------------------- the two SDKs

namespace {

class LocalAdvertisingSdk final : public AdvertisingSdk {
 public:
  explicit LocalAdvertisingSdk(std::weak_ptr<LocalAds::Core> core) : core_(std::move(core)) {}

  // The call is recorded before the identifier is checked, so calls() also shows rejected ones.
  // Loads count as initialized from here on, without waiting for the latency, which delays just
  // the completion callback.
  void initialize(const std::string& appId, InitCompleted onCompleted) override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    core->calls.push_back("initialize " + appId);
    if (!numberPair(appId, '~'))
      throw std::invalid_argument("ads: '" + appId + "' is not an app identifier");
    core->initializeCalled = true;
    if (onCompleted)
      core->after(core->settings.initLatencySeconds,
                  [c = core.get(), cb = std::move(onCompleted)] { c->toAds(cb); });
  }

  std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    core->calls.push_back("createRewardedAd " + adUnitId);
    if (!numberPair(adUnitId, '/'))
      throw std::invalid_argument("ads: '" + adUnitId + "' is not an ad unit identifier");
    return std::make_shared<LocalRewardedAd>(core_, adUnitId);
  }

  void loadRewardedInterstitial(const std::string& adUnitId, const AdRequest&,
                                InterstitialLoaded onCompleted) override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    core->calls.push_back("loadRewardedInterstitial " + adUnitId);
    if (!numberPair(adUnitId, '/'))
      throw std::invalid_argument("ads: '" + adUnitId + "' is not an ad unit identifier");
    // Without a callback nobody could receive the ad, so no load is scheduled, though the request
    // has been recorded.
    if (!onCompleted) return;
    core->after(core->settings.loadLatencySeconds,
                [c = core.get(), weak = core_, adUnitId, cb = std::move(onCompleted)] {
                  // As with rewarded ads, the mode is read when the load falls due. The callback
                  // gets either an ad and no error, or a null ad and a message.
                  if (!c->initializeCalled || c->settings.interstitial == FillMode::nofill) {
                    std::string error = c->initializeCalled ? kNoFill : kNotInitialized;
                    c->toAds([cb, error] { cb(nullptr, error); });
                  } else {
                    auto ad = std::make_shared<LocalInterstitialAd>(weak, adUnitId);
                    c->toAds([cb, ad] { cb(ad, std::nullopt); });
                  }
                });
  }

 private:
  std::shared_ptr<LocalAds::Core> lock() const {
    auto core = core_.lock();
    if (!core) throw std::runtime_error("ads: the advertising SDK has shut down");
    return core;
  }
  std::weak_ptr<LocalAds::Core> core_;
};

class LocalVideoNetwork final : public VideoNetwork {
 public:
  explicit LocalVideoNetwork(std::weak_ptr<LocalAds::Core> core) : core_(std::move(core)) {}

  bool isSupported() override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    return core->settings.videoSupported;
  }

  bool isInitialized() override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    return core->videoInitialized;
  }

  // The identifier is checked on every call, even once initialized. A valid repeat returns early
  // and leaves videoReadyAt alone, so asking again does not postpone the first video.
  void initialize(const std::string& gameId, bool testMode) override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    core->calls.push_back("video.initialize " + gameId +
                          (testMode ? " testMode=true" : " testMode=false"));
    if (!allDigits(gameId))
      throw std::invalid_argument("ads: '" + gameId + "' is not a video network game identifier");
    if (!core->settings.videoSupported)
      throw std::runtime_error("ads: the video network does not run on this platform");
    if (core->videoInitialized) return;
    core->videoInitialized = true;
    // The network fetches its first video by itself once it is up.
    core->videoReadyAt = core->now + core->settings.loadLatencySeconds;
  }

  bool isReady(const std::string& placementId) override {
    auto core = lock();
    std::lock_guard guard(core->mutex);
    return core->videoReady(placementId);
  }

  // Readiness is tested again under the same lock that starts the video, so an earlier isReady()
  // is no guarantee. An unknown placement, a video still being fetched and another ad on screen
  // all report failed.
  void show(const std::string& placementId, ShowOptions options) override {
    auto core = lock();
    LocalAds::Core::PresenterCalls pc;
    {
      std::lock_guard guard(core->mutex);
      core->calls.push_back("video.show " + placementId);
      auto cb = std::move(options.resultCallback);
      if (!core->videoReady(placementId) || core->settings.videoResult == ShowResult::failed) {
        // A network that cannot play reports it at once, without a video on screen.
        if (cb) core->toVideo([cb] { cb(ShowResult::failed); });
      } else {
        LocalAds::Core::Showing s;
        s.info.source = AdSource::video;
        s.onResult = std::move(cb);
        core->startShowing(std::move(s), pc);
      }
    }
    for (auto& call : pc) call();
  }

 private:
  std::shared_ptr<LocalAds::Core> lock() const {
    auto core = core_.lock();
    if (!core) throw std::runtime_error("ads: the video network has shut down");
    return core;
  }
  std::weak_ptr<LocalAds::Core> core_;
};

}  // namespace

// ---------------------------------------------------------------- LocalAds

LocalAds::LocalAds(LocalAdsSettings settings, Delivery::PostToMain postToMain)
    : core_(std::make_shared<Core>(settings, postToMain)),
      advertising_(std::make_unique<LocalAdvertisingSdk>(core_)),
      video_(std::make_unique<LocalVideoNetwork>(core_)) {}

// The mutex is released before the deliveries stop: a handler still running may need it, and
// stopping while holding it would deadlock.
LocalAds::~LocalAds() {
  {
    std::lock_guard lock(core_->mutex);
    core_->presenter = nullptr;
  }
  // The handlers running now finish before the threads stop; nothing is delivered after.
  core_->adDelivery.stop();
  core_->videoDelivery.stop();
}

AdvertisingSdk& LocalAds::advertising() { return *advertising_; }
VideoNetwork& LocalAds::video() { return *video_; }

void LocalAds::advance(double realSeconds) {
  if (!(realSeconds >= 0)) return;  // also refuses NaN
  Core::PresenterCalls pc;
  {
    std::lock_guard lock(core_->mutex);
    core_->now += realSeconds;
    // The video ends before due loads run, so its closing events are queued ahead of loads
    // completing in the same step. A step past the end is not carried over: 4.9 plus 0.5 on a 5
    // second video simply finishes it.
    if (core_->current) {
      core_->current->info.elapsedSeconds += realSeconds;
      if (core_->current->info.elapsedSeconds + 1e-9 >= core_->current->info.lengthSeconds)
        core_->endShowing(true, pc);
    }
    core_->runDue();
  }
  for (auto& call : pc) call();
}

void LocalAds::drain() {
  // A handler on one thread may hand work to the other, so go round until neither ran anything.
  uint64_t before = ~uint64_t{0};
  // The starting value is the largest uint64_t, which no real count reaches, so at least two
  // rounds run. The loop stops when two rounds in a row return the same sum.
  for (;;) {
    const uint64_t ran = core_->adDelivery.drain() + core_->videoDelivery.drain();
    if (ran == before) return;
    before = ran;
  }
}

// Applies to loads already under way, since they read the mode when due. Ads already loaded stay
// loaded under nofill, but failShow makes them fail when shown.
void LocalAds::setRewardedFill(FillMode m) {
  std::lock_guard lock(core_->mutex);
  core_->settings.rewarded = m;
}
void LocalAds::setInterstitialFill(FillMode m) {
  std::lock_guard lock(core_->mutex);
  core_->settings.interstitial = m;
}
void LocalAds::setVideoReady(bool ready) {
  std::lock_guard lock(core_->mutex);
  core_->settings.videoReady = ready;
}
void LocalAds::setVideoResult(ShowResult r) {
  std::lock_guard lock(core_->mutex);
  core_->settings.videoResult = r;
}
// Read by isSupported() and initialize() alone, so a network that is already initialized keeps
// playing videos.
void LocalAds::setVideoSupported(bool supported) {
  std::lock_guard lock(core_->mutex);
  core_->settings.videoSupported = supported;
}
// Loads already scheduled keep their due time, as does the network's first video once initialize()
// has set it.
void LocalAds::setLoadLatency(double seconds) {
  std::lock_guard lock(core_->mutex);
  core_->settings.loadLatencySeconds = std::max(0.0, seconds);
}
void LocalAds::setVideoLength(double seconds) {
  std::lock_guard lock(core_->mutex);
  core_->settings.videoLengthSeconds = std::max(0.0, seconds);
}
void LocalAds::setEarnedReportsPerShow(int n) {
  std::lock_guard lock(core_->mutex);
  core_->settings.earnedReportsPerShow = std::max(0, n);
}
LocalAdsSettings LocalAds::settings() const {
  std::lock_guard lock(core_->mutex);
  return core_->settings;
}

AdSource LocalAds::showingSource() const {
  std::lock_guard lock(core_->mutex);
  return core_->current ? core_->current->info.source : AdSource::none;
}

// Returns a copy, so the caller can draw from it without the lock; elapsedSeconds moves on only in
// a later call.
std::optional<ShowingVideo> LocalAds::showing() const {
  std::lock_guard lock(core_->mutex);
  if (!core_->current) return std::nullopt;
  return core_->current->info;
}

bool LocalAds::finishShowing() {
  Core::PresenterCalls pc;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->current) return false;
    core_->endShowing(true, pc);
  }
  for (auto& call : pc) call();
  return true;
}

// Ends the video as not completed: a rewarded ad reports closed without a reward, an interstitial
// is dismissed without calling onReward, and the video network reports skipped.
bool LocalAds::closeShowing() {
  Core::PresenterCalls pc;
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->current) return false;
    core_->endShowing(false, pc);
  }
  for (auto& call : pc) call();
  return true;
}

// A presenter set while a video is playing gets no videoStarted for it, but does get its
// videoEnded, so it should look at showing() when it is attached.
void LocalAds::setPresenter(VideoPresenter* presenter) {
  std::lock_guard lock(core_->mutex);
  core_->presenter = presenter;
}

std::vector<std::string> LocalAds::calls() const {
  std::lock_guard lock(core_->mutex);
  return core_->calls;
}

}  // namespace sdk::ads
