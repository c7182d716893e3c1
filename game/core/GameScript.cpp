#include "game/core/GameScript.h"

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/ads/Ads_Manager.h"

namespace game {

engine::SavedState& GameScript::state() const { return object().engine().savedState(); }

bool GameScript::online() const { return engine::hasConnection(object().engine().platform()); }

void GameScript::requestVideo(VideoCondition condition) {
  auto& ads = *Ads_Manager::Instance;
  ads.videoCondition = condition;
  ads.ShowRewardedVideoAd();
}

}  // namespace game
