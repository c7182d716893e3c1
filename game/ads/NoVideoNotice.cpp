#include "game/ads/NoVideoNotice.h"

#include "engine/core/Describe.h"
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
  watching_ = false;
  guard([&] {
    // No service at all has no video either.
    if (Ads_Manager::Instance) {
      switch (Ads_Manager::Instance->lastShow()) {
        case Ads_Manager::LastShow::trying:
          watching_ = true;  // until the SDK says whether it came up
          return;
        case Ads_Manager::LastShow::none:
        case Ads_Manager::LastShow::shown:
          return;
        case Ads_Manager::LastShow::nothing:
          break;
      }
    }
    show();
  });
}

void NoVideoNotice::onFrame() {
  if (!watching_) return;
  guard([&] {
    const auto outcome =
        Ads_Manager::Instance ? Ads_Manager::Instance->lastShow() : Ads_Manager::LastShow::nothing;
    if (outcome == Ads_Manager::LastShow::trying) return;
    watching_ = false;
    if (outcome == Ads_Manager::LastShow::nothing) show();
  });
}

void NoVideoNotice::show() {
  guard([&] { message->text = kText; });
  panel->setActive(true);
}

void NoVideoNotice::dismiss() {
  watching_ = false;  // a show that fails after the player closed the notice says nothing more
  guard([&] { panel->setActive(false); });
  guard([&] { Ads_Manager::Instance->Remove_No_Ad_Panel_arcade(); });
}

}  // namespace game
