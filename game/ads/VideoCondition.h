// VideoCondition: the rewards a watched video grants. The ad service holds one pending value
// (Ads_Manager::videoCondition); the screen that asks for a video writes it first, and the
// routing (RewardRoutes.h) hands it to its owner when the video reports the reward earned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EnumTable.h"

namespace game {

enum class VideoCondition : int32_t {
  none = 0,
  isUnlockCarAds = 1,
  isCoinsbyAds = 2,
  freeCoins = 3,
  nextdayReward = 4,
  dailyrewarAd = 5,
  is500coinsbyAd = 6,
  is2xcoinsbyAd = 7,
  unlockallcarad = 8,
  skipLevel = 9,
};

// The names scene fields, the driver and the logs use: one table for writing and reading them.
inline constexpr auto kVideoConditionNames = engine::makeEnumTable<VideoCondition>({
    {VideoCondition::none, "none"},
    {VideoCondition::isUnlockCarAds, "isUnlockCarAds"},
    {VideoCondition::isCoinsbyAds, "isCoinsbyAds"},
    {VideoCondition::freeCoins, "freeCoins"},
    {VideoCondition::nextdayReward, "nextdayReward"},
    {VideoCondition::dailyrewarAd, "dailyrewarAd"},
    {VideoCondition::is500coinsbyAd, "is500coinsbyAd"},
    {VideoCondition::is2xcoinsbyAd, "is2xcoinsbyAd"},
    {VideoCondition::unlockallcarad, "unlockallcarad"},
    {VideoCondition::skipLevel, "skipLevel"},
});
static_assert(kVideoConditionNames.distinct() && kVideoConditionNames.size() == 10);

// Every value by its name, in order, for scene fields and the driver.
const std::vector<std::pair<std::string, VideoCondition>>& videoConditionNames();
// The value's name; the number as text for a value outside the enumeration.
std::string videoConditionName(VideoCondition c);
// The value named `text`; false, with `out` untouched, for any other text.
bool parseVideoCondition(std::string_view text, VideoCondition& out);
// What the player gets, in a few words, for the video overlay ("500 coins"); empty for none. The
// overlay puts them after "Watch to the end for ", so they read on in lower case.
std::string videoConditionReward(VideoCondition c);

}  // namespace game
