/*
 * Opens a promoted game's store page: three operations without parameters each pass a fixed index
 * to one guarded routine.
 */
#include "game/ads/inHouseAds.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/config/GameSettings.h"

namespace game {

TAXI_DESCRIBE(inHouseAds) {
  d.op("firstPromoLink", &inHouseAds::firstPromoLink);
  d.op("secondPromoLink", &inHouseAds::secondPromoLink);
  d.op("thirdPromoLink", &inHouseAds::thirdPromoLink);
}

void inHouseAds::firstPromoLink() { openPromoted(0); }
void inHouseAds::secondPromoLink() { openPromoted(1); }
void inHouseAds::thirdPromoLink() { openPromoted(2); }

void inHouseAds::openPromoted(std::size_t which) {
  engine::guard([&] {
    auto& platform = object().engine().platform();
    // Tested before the address, so an offline press does nothing even when no address is set.
    if (platform.reachability() == engine::Reachability::none) return;
    const std::string& url = gameSettings().links.promotedGames.at(which);
    // Addresses stay empty until installGameSettings has run; throwing here keeps openURL from
    // getting an empty text.
    if (url.empty()) throw engine::ScriptError("no promoted game is set up");
    platform.openURL(url);
  });
}

}  // namespace game
