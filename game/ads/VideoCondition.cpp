/*
 * Converts VideoCondition values to text and back through the header's single name table, so
 * writing and parsing cannot drift apart; only the words shown to the player are kept in a switch
 * here.
 */
#include "game/ads/VideoCondition.h"

namespace game {

const std::vector<std::pair<std::string, VideoCondition>>& videoConditionNames() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const auto names = kVideoConditionNames.pairs();
  return names;
}

std::string videoConditionName(VideoCondition c) {
  if (kVideoConditionNames.contains(c)) return kVideoConditionNames.name(c);
  // A stray value of 12 gives "12", which parseVideoCondition does not read back.
  return std::to_string(static_cast<int32_t>(c));
}

bool parseVideoCondition(std::string_view text, VideoCondition& out) {
  return kVideoConditionNames.parse(text, out);
}

std::string videoConditionReward(VideoCondition c) {
  switch (c) {
    case VideoCondition::none:
      return "";
    case VideoCondition::isUnlockCarAds:
      return "one video towards this car";
    case VideoCondition::isCoinsbyAds:
      return "one video towards the coin offer";
    case VideoCondition::freeCoins:
      return "100 coins";
    case VideoCondition::nextdayReward:
      return "tomorrow's reward today";
    case VideoCondition::dailyrewarAd:
      return "the day's reward";
    case VideoCondition::is500coinsbyAd:
      return "500 coins";
    case VideoCondition::is2xcoinsbyAd:
      return "double coins";
    case VideoCondition::unlockallcarad:
      return "one video towards all cars";
    case VideoCondition::skipLevel:
      return "skipping this level";
  }
  // Reached only by values outside the enumeration, since every case above returns.
  return "";
}

}  // namespace game
