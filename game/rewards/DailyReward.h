// DailyReward: the seven-day calendar of the menu scene. One object of "MainMenu" carries it.
//
// At the first menu start of a run it looks at the date: on a new local calendar date, or while
// today's reward has not been claimed, it opens its panel on the day due. Days 1 to 7 give coins
// or a car, in turn however many days were missed, and day 7 wraps to day 1. The first claim of a
// run arms the next-day offer: the following day's reward at once, for a rewarded video.
//
// "DayRewardTaken" is shared with the day reward popup: a claim pays only while it is not 1 (the
// next-day offer's video grant aside), so the two screens pay one reward a date between them,
// and the menu's CALENDAR control (openRewardPanel) puts up what the day check would offer now.
//
// Who calls it: the engine (creation, scene start, the delayed sound), the scene's controls
// ("DailyReward.<op>") and the ad service's route of the next-day video (giveSecondDayreward,
// through `instance`). The menu asks whether its panel is showing through DailyScreens.h.
//
// Failures: the first check, giveGift and backRewardBtn drop a failure (the steps done stay
// done); the other operations have no guard of their own, so a failure ends the operation and
// propagates to whoever called it (a button, the first check, the ad service).
#pragma once

#include <array>

#include "engine/audio/Audio.h"
#include "engine/core/Array.h"
#include "game/core/GameScript.h"

namespace game {

class DailyReward : public GameScript {
  TAXI_COMPONENT(DailyReward)

 public:
  using Object = engine::Ref<engine::SceneObject>;

  // Coins by day - 1 for days 1, 2, 4, 5 and 6; entry 2 is never paid, day 3 gives a car.
  static constexpr std::array<int, 6> dayCoins{500, 1000, 2000, 3000, 5000, 10000};
  // The cars of days 3 and 7, and what each pays instead once already unlocked.
  static constexpr int thirdDayCar = 2, thirdDayCoins = 2000;
  static constexpr int seventhDayCar = 5, seventhDayCoins = 20000;

  // ---- filled in by the scene; element k - 1 is day k
  engine::Array<Object> rewards;         // the claimable look of each day (its claim button)
  engine::Array<Object> disableRewards;  // the look of each day while it cannot be claimed
  engine::Array<Object> adTag;           // the mark of a day offered for a video
  Object rewardswatchAD;                 // the watch-video control
  Object watchadnext;                    // the next-day offer's button
  Object dailyrewardPanel;
  engine::Ref<engine::AudioSource> rewardsound;

  // The calendar of the menu scene loaded now: the first one created while none is alive.
  static engine::Ref<DailyReward> instance;
  int dayy = 0;  // the day the panel was last opened on, 1 to 7; 0 until a day is given
  // Set once the first check of the run has completed; later menu starts skip it.
  static inline bool gameStart = false;
  // Set at the end of the run's first check; a claim while it is set arms the next-day offer.
  bool isfirsttime = false;

  void onCreate() override;
  void onSceneStart() override;  // the run's first check

  void checkReward();
  void giveGift(int index);
  int getReward(int day);  // dayCoins[day], day 0 to 5
  void claimReward(int day);
  void watchadbtnNextclick();
  void giveSecondDayreward();  // the ad service: the next-day video was watched
  void watchadbtnclick();
  void videowatched();
  void closewatchAdPanel();
  void backRewardBtn();
  void openRewardPanel();  // the panel, on what the day check would offer now
  void delay();            // the reward sound, 0.1 s after a coin day's claim

 private:
  void checkDay(int day);
  void claimDay(int day);
  void claimDayWrites(int day);  // claimDay's steps, inside its transaction
  void showSavedCoins();         // the coin display as saved, after a claim that was not
  void grant(int day);
  void showNextDayOffer(int offeredDay);
  void showArmedOffer();  // the first check's last step: the armed offer, or no offer button
  void showOfferNow();    // the panel as the day check would put it up now
};

}  // namespace game
