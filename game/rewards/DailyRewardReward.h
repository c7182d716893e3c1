// DailyRewardReward: the day reward popup of the menu scene, a second daily reward beside the
// seven-day calendar (DailyReward). One object of "MainMenu" carries it.
//
// A menu control opens it on its next day in turn; a claim pays that day and puts the following
// day on offer behind a rewarded video, whose reward brings the claim button back. Its sequence,
// stored date and day number are its own ("PlayDateReward", "LastTaken"); the flag
// "DayRewardTaken" is shared with the calendar, and a claim pays only while today's reward is
// still available by that flag (see claimReward).
//
// Who calls it: the engine (creation, scene start: the day check at every menu visit), the
// scene's controls ("DailyRewardReward.<op>") and the ad service's route of the dailyrewarAd
// video (videowatched, through `instance`). The menu asks whether its panel is showing through
// DailyScreens.h, and the popup hides and shows the menu's main panel.
//
// Every operation but giveSecondDayreward and getReward drops a failure: the steps done stay
// done and the rest of that operation is skipped.
#pragma once

#include <array>

#include "engine/audio/Audio.h"
#include "engine/core/Array.h"
#include "game/core/GameScript.h"

namespace game {

class DailyRewardReward : public GameScript {
  TAXI_COMPONENT(DailyRewardReward)

 public:
  using Object = engine::Ref<engine::SceneObject>;

  // Coins by day - 1 for days 1, 2, 4, 5 and 6; entries 2 and 6 are never paid (car days).
  static constexpr std::array<int, 7> dayCoins{500, 1000, 2000, 2000, 3000, 4000, 5000};
  // The cars of days 3 and 7, and what each pays instead once already unlocked.
  static constexpr int thirdDayCar = 2, thirdDayCoins = 2000;
  static constexpr int seventhDayCar = 5, seventhDayCoins = 20000;

  // ---- filled in by the scene; element k - 1 is day k
  engine::Array<Object> rewards;  // the look of each day while it is on offer
  engine::Array<Object> locks;    // the lock on every day that is not on offer
  Object rewardswatchAD;          // the watch-video button, shown after a claim
  Object claimBtn;                // only while it shows does a claim pay
  Object dailyrewardPanel;
  engine::Ref<engine::AudioSource> rewardsound;  // played for the car days

  // The popup of the menu scene loaded now: the first one created while none is alive.
  static engine::Ref<DailyRewardReward> instance;
  int dayy = 0;       // the day on offer, set by giveGift
  int lastTaken = 0;  // the next day to offer, 1 to 7: loaded by the day check, set by a claim
  // Today's reward is still available: after a new date, or while "DayRewardTaken" is not 1.
  // Set by the day check and by a watched video, cleared by a claim that pays. A stored date the
  // check cannot read is written afresh with the present moment, so it never stays false for good.
  bool giveRewardBool = false;

  void onCreate() override;
  void onSceneStart() override;  // every menu visit: first values, then the day check

  void checkReward();
  void showPanel();
  void giveGift(int index);
  int getReward(int day);  // dayCoins[day], day 0 to 6
  void claimReward(int day);
  void giveSecondDayreward();
  void rewardCoins(int day);
  void watchadbtnclick();
  void videowatched();  // the ad service: the dailyrewarAd video was watched
  void backRewardBtn();
  void closeRewardPanel();

 private:
  void claimWrites(int day);  // claimReward's steps, inside its transaction
  bool rewardAvailable() const;
  void closePanel();
};

}  // namespace game
