// RewardRoutes: where each reward of a watched video goes. The ad service's GetReward looks the
// pending VideoCondition up here and calls its owner's routine, reached through the owner's
// static `instance`:
//
// clang-format off
//   isUnlockCarAds  -> MainMenu.unlockingCarsByAds
//   isCoinsbyAds    -> MainMenu.givingAdCoinsReward
//   freeCoins       -> MainMenu.rewardedAdvideo
//   nextdayReward   -> DailyReward.giveSecondDayreward
//   dailyrewarAd    -> DailyRewardReward.videowatched
//   is500coinsbyAd  -> GameManager.give500coinsreward
//   is2xcoinsbyAd   -> GameManager.give2xcoinsreward
//   unlockallcarad  -> MainMenu.unlockallcardrewarded
//   skipLevel       -> GameManager.skipLevel
// clang-format on
//
// The ad service knows none of these classes: each owner binds its own routes when the game's
// classes are registered (game::registerTypes), e.g.
//
//   RewardRoutes::bind(VideoCondition::is500coinsbyAd, GameManager::instance,
//                      &GameManager::give500coinsreward);
//
// A reward whose owner has not bound it, or whose owner's `instance` is empty when the reward
// arrives, goes nowhere, silently. Bound at start-up and used on the main loop only.
#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "game/ads/VideoCondition.h"

namespace game {

class RewardRoutes {
 public:
  using Route = std::function<void()>;

  static void set(VideoCondition c, Route route);
  // The route calls `routine` on whatever `instance` holds when the reward arrives.
  template <class Owner>
  static void bind(VideoCondition c, engine::Ref<Owner>& instance, void (Owner::*routine)()) {
    set(c, [&instance, routine] { (instance.get()->*routine)(); });
  }
  static void clear(VideoCondition c);
  static void clearAll();
  static bool bound(VideoCondition c);

  // Runs the route of c under a guard that drops any failure (an absent owner is one). True
  // when a route ran to its end; none, a value outside the table and an unbound reward give false.
  static bool route(VideoCondition c) noexcept;
};

}  // namespace game
