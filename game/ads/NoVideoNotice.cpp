#include "game/ads/NoVideoNotice.h"

#include "game/ads/Ads_Manager.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(NoVideoNotice) {
  d.field("panel", &NoVideoNotice::panel);
  d.field("message", &NoVideoNotice::message);
  d.op("showIfNoVideo", &NoVideoNotice::showIfNoVideo);
  d.op("dismiss", &NoVideoNotice::dismiss);
}

void NoVideoNotice::showIfNoVideo() {
  guard([&] {
    // No service at all has no video either.
    if (Ads_Manager::Instance && !Ads_Manager::Instance->nothingShownLastRequest()) return;
    guard([&] { message->text = kText; });
    panel->setActive(true);
  });
}

void NoVideoNotice::dismiss() {
  guard([&] { panel->setActive(false); });
  guard([&] { Ads_Manager::Instance->Remove_No_Ad_Panel_arcade(); });
}

}  // namespace game
