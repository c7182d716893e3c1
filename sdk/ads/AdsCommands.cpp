#include "sdk/ads/AdsCommands.h"

namespace sdk::ads {

namespace {

AdsCommandAnswer fail(std::string error) { return {false, std::move(error), std::nullopt}; }

AdsCommandAnswer behaviour(LocalAds& ads, const std::vector<std::string>& w) {
  const std::string usage =
      "usage: ads rewarded fill|nofill|fail-show, ads interstitial fill|nofill, ads video "
      "ready|none, ads video-result finished|skipped|failed";
  // Exactly three words: "ads video-result skipped" passes, while "ads video" alone gets the usage
  // text.
  if (w.size() != 3) return fail(usage);
  const std::string& what = w[1];
  const std::string& how = w[2];
  if (what == "rewarded") {
    FillMode m;
    if (!parseFillMode(how, m)) return fail("ads rewarded: expected fill, nofill or fail-show");
    ads.setRewardedFill(m);
  } else if (what == "interstitial") {
    FillMode m;
    // The shared parser also accepts fail-show, which is offered for rewarded ads only, so it is
    // turned down here.
    if (!parseFillMode(how, m) || m == FillMode::failShow)
      return fail("ads interstitial: expected fill or nofill");
    ads.setInterstitialFill(m);
  } else if (what == "video") {
    if (how != "ready" && how != "none") return fail("ads video: expected ready or none");
    ads.setVideoReady(how == "ready");
  } else if (what == "video-result") {
    ShowResult r;
    if (!parseShowResult(how, r))
      return fail("ads video-result: expected finished, skipped or failed");
    ads.setVideoResult(r);
  } else {
    return fail(usage);
  }
  // The default answer is success, with no error and no source.
  return {};
}

}  // namespace

std::optional<AdsCommandAnswer> runAdsCommand(LocalAds& ads, const std::vector<std::string>& w) {
  if (w.empty()) return std::nullopt;
  const std::string& command = w[0];
  if (command == "ads") return behaviour(ads, w);
  // An unknown command yields no answer rather than an error, which leaves the driver free to try
  // its others.
  if (command != "ad-showing" && command != "ad-finish" && command != "ad-close")
    return std::nullopt;
  if (w.size() != 1) return fail(command + " takes no arguments");
  if (command == "ad-showing") return AdsCommandAnswer{true, "", adSourceName(ads.showingSource())};
  // Both calls return false when there was nothing to end, and that becomes the error below.
  const bool done = command == "ad-finish" ? ads.finishShowing() : ads.closeShowing();
  if (!done) return fail(command + ": no video is showing");
  return AdsCommandAnswer{};
}

}  // namespace sdk::ads
