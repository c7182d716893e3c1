#include "sdk/ads/AdsCommands.h"

namespace sdk::ads {

namespace {

AdsCommandAnswer fail(std::string error) { return {false, std::move(error), std::nullopt}; }

// "usage: ads rewarded fill|nofill|fail-show, ads interstitial fill|nofill, ...": every form of
// the `ads` row, so the message and `help` cannot drift apart.
std::string usage(const std::string& name) {
  std::string text = "usage:";
  for (const AdsCommand& c : adsCommands())
    if (c.name == name)
      for (std::size_t i = 0; i < c.args.size(); ++i)
        text += (i ? ", " : " ") + name + " " + c.args[i];
  return text;
}

AdsCommandAnswer behaviour(LocalAds& ads, const std::vector<std::string>& w) {
  // The command name counts as a word, so "ads rewarded fill" is exactly three; the checks below
  // rely on w[1] and w[2] existing.
  if (w.size() != 3) return fail(usage("ads"));
  const std::string& what = w[1];
  const std::string& how = w[2];
  if (what == "rewarded") {
    FillMode m;
    if (!parseFillMode(how, m)) return fail("ads rewarded: expected fill, nofill or fail-show");
    ads.setRewardedFill(m);
  } else if (what == "interstitial") {
    FillMode m;
    // The shared parser also accepts "fail-show", which this command does not offer for
    // interstitials, so it is turned down here before the setter runs.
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
    return fail(usage("ads"));
  }
  return {};
}

// The bare commands refuse words after their name rather than guess what was meant.
std::optional<AdsCommandAnswer> refuseArguments(const std::vector<std::string>& w) {
  // Reading w[0] relies on runAdsCommand having turned away an empty list.
  if (w.size() != 1) return fail(w[0] + " takes no arguments");
  return std::nullopt;
}

AdsCommandAnswer showing(LocalAds& ads, const std::vector<std::string>& w) {
  if (auto refused = refuseArguments(w)) return *refused;
  // With nothing on screen this still succeeds and carries the source "none", unlike ad-finish and
  // ad-close, which fail then.
  return AdsCommandAnswer{true, "", adSourceName(ads.showingSource())};
}

AdsCommandAnswer finish(LocalAds& ads, const std::vector<std::string>& w) {
  if (auto refused = refuseArguments(w)) return *refused;
  if (!ads.finishShowing()) return fail(w[0] + ": no video is showing");
  return {};
}

AdsCommandAnswer close(LocalAds& ads, const std::vector<std::string>& w) {
  if (auto refused = refuseArguments(w)) return *refused;
  if (!ads.closeShowing()) return fail(w[0] + ": no video is showing");
  return {};
}

}  // namespace

const std::vector<AdsCommand>& adsCommands() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<AdsCommand> commands{
      {"ads",
       {"rewarded fill|nofill|fail-show", "interstitial fill|nofill", "video ready|none",
        "video-result finished|skipped|failed"},
       "how the local ad stand-ins behave from now on",
       behaviour},
      {"ad-showing",
       {},
       "answers source: the video on screen (rewarded, interstitial, video, none)",
       showing},
      {"ad-finish", {}, "the showing video plays to its end", finish},
      {"ad-close", {}, "the showing video closes before its reward", close},
  };
  return commands;
}

std::optional<AdsCommandAnswer> runAdsCommand(LocalAds& ads, const std::vector<std::string>& w) {
  if (w.empty()) return std::nullopt;
  // Names must match exactly, case included. An empty result means the word belongs to no row
  // here; a known command with bad arguments still returns an answer, with ok false.
  for (const AdsCommand& c : adsCommands())
    if (c.name == w[0]) return c.run(ads, w);
  return std::nullopt;
}

}  // namespace sdk::ads
