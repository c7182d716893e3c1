// inHouseAds: the cross-promotion buttons. Each operation opens the store page of one of the
// three games we promote, when the device is online; the addresses are build settings
// (config/game_settings.json, "promotedGames").
#pragma once

#include <cstddef>

#include "engine/core/Script.h"

namespace game {

class inHouseAds : public engine::Script {
  TAXI_COMPONENT(inHouseAds)

 public:
  void firstPromoLink();
  void secondPromoLink();
  void thirdPromoLink();

 private:
  void openPromoted(std::size_t which);
};

}  // namespace game
