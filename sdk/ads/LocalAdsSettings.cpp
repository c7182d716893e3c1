// Reading the stand-ins' behaviour from the game's settings file.
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/ads/LocalAds.h"

namespace sdk::ads {

// Collects everything in a copy and assigns it to out at the very end, so a fault in any key
// leaves the caller's settings untouched.
std::optional<std::string> readLocalAdsSettings(const nlohmann::json& j, LocalAdsSettings& out) {
  if (!j.is_object()) return std::string("expected an object");
  // Unknown keys are refused before any value is read, so a misspelt name is reported instead of
  // silently leaving the default. A new setting has to be listed here as well as read below.
  static const std::set<std::string> known = {"deliverOnMainLoop",
                                              "initLatencySeconds",
                                              "loadLatencySeconds",
                                              "videoLengthSeconds",
                                              "rewarded",
                                              "interstitial",
                                              "videoSupported",
                                              "videoReady",
                                              "videoResult",
                                              "earnedReportsPerShow",
                                              "reward"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!known.count(it.key())) return it.key() + ": not a setting of the local ad SDKs";

  LocalAdsSettings s = out;
  auto flag = [&](const char* key, bool& f) -> std::optional<std::string> {
    if (!j.contains(key)) return std::nullopt;
    if (!j[key].is_boolean()) return std::string(key) + ": expected true or false";
    f = j[key].get<bool>();
    return std::nullopt;
  };
  // Both ends are allowed: 0 and 3600 pass, -1 and 3601 do not. The type is tested before
  // get<double>(), which throws on a value that is not a number.
  auto seconds = [&](const char* key, double& f) -> std::optional<std::string> {
    if (!j.contains(key)) return std::nullopt;
    if (!j[key].is_number() || j[key].get<double>() < 0 || j[key].get<double>() > 3600)
      return std::string(key) + ": expected a number of seconds from 0 to 3600";
    f = j[key].get<double>();
    return std::nullopt;
  };
  auto fill = [&](const char* key, FillMode& f) -> std::optional<std::string> {
    if (!j.contains(key)) return std::nullopt;
    if (!j[key].is_string() || !parseFillMode(j[key].get<std::string>(), f))
      return std::string(key) + ": expected \"fill\", \"nofill\" or \"fail-show\"";
    return std::nullopt;
  };
  // The braces run all the readers, left to right, before the loop looks at the first result. With
  // several faults the earliest in this list is returned, and values already stored went no
  // further than the copy.
  for (auto e : {flag("deliverOnMainLoop", s.deliverOnMainLoop),
                 seconds("initLatencySeconds", s.initLatencySeconds),
                 seconds("loadLatencySeconds", s.loadLatencySeconds),
                 seconds("videoLengthSeconds", s.videoLengthSeconds), fill("rewarded", s.rewarded),
                 fill("interstitial", s.interstitial), flag("videoSupported", s.videoSupported),
                 flag("videoReady", s.videoReady)})
    if (e) return e;
  if (j.contains("videoResult") &&
      (!j["videoResult"].is_string() ||
       !parseShowResult(j["videoResult"].get<std::string>(), s.videoResult)))
    return std::string("videoResult: expected \"finished\", \"skipped\" or \"failed\"");
  // A number written as 2.0 is refused, because the JSON library keeps it as floating point and
  // not as an integer.
  if (j.contains("earnedReportsPerShow")) {
    const auto& v = j["earnedReportsPerShow"];
    if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 10)
      return std::string("earnedReportsPerShow: expected a whole number from 0 to 10");
    s.earnedReportsPerShow = v.get<int>();
  }
  // The reward is replaced as a whole, so both keys are required even to change one. With both
  // present, a size of 2 rules out any extra key.
  if (j.contains("reward")) {
    const auto& r = j["reward"];
    if (!r.is_object() || !r.contains("type") || !r["type"].is_string() || !r.contains("amount") ||
        !r["amount"].is_number() || r.size() != 2)
      return std::string("reward: expected {\"type\": text, \"amount\": number}");
    s.reward = {r["type"].get<std::string>(), r["amount"].get<double>()};
  }
  out = s;
  return std::nullopt;
}

}  // namespace sdk::ads
