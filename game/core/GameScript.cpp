/*
 * Implements the steps shared by the game's scripts, each reaching the engine through the script's
 * own object or the ad service through its static Instance.
 */
#include "game/core/GameScript.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "game/ads/Ads_Manager.h"
#include "game/core/SavedKeys.h"

namespace game {

engine::SavedState& GameScript::state() const { return object().engine().savedState(); }

bool GameScript::online() const { return engine::hasConnection(object().engine().platform()); }

void GameScript::requestVideo(VideoCondition condition) {
  auto& ads = *Ads_Manager::Instance;
  // Replaces any reward still pending, so only the latest request's reward is remembered.
  ads.videoCondition = condition;
  ads.ShowRewardedVideoAd();
}

void GameScript::followFocus(bool hasFocus) {
  auto& e = object().engine();
  if (!hasFocus) {
    e.audio().setPaused(true);
    e.setTimeScale(0);
    return;
  }
  // Sets 1 outright, not the scale in force before focus was lost.
  e.setTimeScale(1);
  if (saved::sound.get(state()) == 1) e.audio().setPaused(false);
}

}  // namespace game
