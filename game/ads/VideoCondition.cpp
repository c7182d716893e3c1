#include "game/ads/VideoCondition.h"

namespace game {

const std::vector<std::pair<std::string, VideoCondition>>& videoConditionNames() {
  static const std::vector<std::pair<std::string, VideoCondition>> names = {
      {"none", VideoCondition::none},
      {"isUnlockCarAds", VideoCondition::isUnlockCarAds},
      {"isCoinsbyAds", VideoCondition::isCoinsbyAds},
      {"freeCoins", VideoCondition::freeCoins},
      {"nextdayReward", VideoCondition::nextdayReward},
      {"dailyrewarAd", VideoCondition::dailyrewarAd},
      {"is500coinsbyAd", VideoCondition::is500coinsbyAd},
      {"is2xcoinsbyAd", VideoCondition::is2xcoinsbyAd},
      {"unlockallcarad", VideoCondition::unlockallcarad},
      {"skipLevel", VideoCondition::skipLevel},
  };
  return names;
}

std::string videoConditionName(VideoCondition c) {
  for (auto& [name, value] : videoConditionNames())
    if (value == c) return name;
  return std::to_string(static_cast<int32_t>(c));
}

std::string videoConditionReward(VideoCondition c) {
  switch (c) {
    case VideoCondition::none:
      return "";
    case VideoCondition::isUnlockCarAds:
      return "One video towards this car";
    case VideoCondition::isCoinsbyAds:
      return "One video towards the coin offer";
    case VideoCondition::freeCoins:
      return "100 coins";
    case VideoCondition::nextdayReward:
      return "Tomorrow's reward today";
    case VideoCondition::dailyrewarAd:
      return "The day's reward";
    case VideoCondition::is500coinsbyAd:
      return "500 coins";
    case VideoCondition::is2xcoinsbyAd:
      return "Double coins";
    case VideoCondition::unlockallcarad:
      return "One video towards all cars";
    case VideoCondition::skipLevel:
      return "Skip this level";
  }
  return "";
}

}  // namespace game
