// The automation driver's ad commands, carried out on the local stand-ins:
//
//   ads rewarded fill|nofill|fail-show     ads interstitial fill|nofill
//   ads video ready|none                   ads video-result finished|skipped|failed
//   ad-showing  -> source "rewarded", "interstitial", "video" or "none"
//   ad-finish   the showing video plays to its end     ad-close  it closes before its end
//
// They are rows of the driver's command table that the sdk owns: the driver adds adsCommands() to
// its own rows, lists them in its `help` and hands over the words of a line that names one. The
// answer says what to print.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/LocalAds.h"

namespace sdk::ads {

struct AdsCommandAnswer {
  bool ok = true;
  std::string error;                  // when !ok
  std::optional<std::string> source;  // ad-showing only
};

struct AdsCommand {
  std::string name;
  std::vector<std::string> args;  // the argument forms it takes; none for a bare command
  std::string help;               // one line
  AdsCommandAnswer (*run)(LocalAds& ads, const std::vector<std::string>& words);
};

// Every ad command, in the order `help` lists them.
const std::vector<AdsCommand>& adsCommands();

// Nothing when words[0] is not one of the ad commands (the driver then tries its others).
std::optional<AdsCommandAnswer> runAdsCommand(LocalAds& ads, const std::vector<std::string>& words);

}  // namespace sdk::ads
