#include "game/rewards/DailyRewardReward.h"

#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "engine/store/StoredDate.h"
#include "game/ads/VideoCondition.h"
#include "game/core/SavedKeys.h"
#include "game/menu/DailyScreens.h"
#include "game/menu/MainMenu.h"
#include "game/rewards/DailySteps.h"

namespace game {

using engine::guard;

engine::Ref<DailyRewardReward> DailyRewardReward::instance;

TAXI_DESCRIBE(DailyRewardReward) {
  d.field("rewards", &DailyRewardReward::rewards);
  d.field("locks", &DailyRewardReward::locks);
  d.field("rewardswatchAD", &DailyRewardReward::rewardswatchAD);
  d.field("claimBtn", &DailyRewardReward::claimBtn);
  d.field("dailyrewardPanel", &DailyRewardReward::dailyrewardPanel);
  d.field("rewardsound", &DailyRewardReward::rewardsound);
  d.staticField("instance", &DailyRewardReward::instance);
  d.field("dayy", &DailyRewardReward::dayy);
  d.field("lastTaken", &DailyRewardReward::lastTaken);
  d.field("giveRewardBool", &DailyRewardReward::giveRewardBool);

  d.op("checkReward", &DailyRewardReward::checkReward);
  d.op("showPanel", &DailyRewardReward::showPanel);
  d.op("giveGift", &DailyRewardReward::giveGift);
  d.op("getReward", &DailyRewardReward::getReward);
  d.op("claimReward", &DailyRewardReward::claimReward);
  d.op("giveSecondDayreward", &DailyRewardReward::giveSecondDayreward);
  d.op("rewardCoins", &DailyRewardReward::rewardCoins);
  d.op("watchadbtnclick", &DailyRewardReward::watchadbtnclick);
  d.op("videowatched", &DailyRewardReward::videowatched);
  d.op("backRewardBtn", &DailyRewardReward::backRewardBtn);
  d.op("closeRewardPanel", &DailyRewardReward::closeRewardPanel);
}

void DailyRewardReward::onCreate() {
  if (!instance) instance = ref<DailyRewardReward>();
  // The menu's store does not open over this panel.
  dailyscreens::setPopupPanelQuery(daily::panelShowing<DailyRewardReward>());
}

// ---------------------------------------------------------------- the day check

void DailyRewardReward::onSceneStart() {
  guard([&] {
    auto& s = state();
    if (!saved::PlayDateReward.exists(s)) {
      saved::PlayDateReward.setTicks(s, daily::presentTicks(object().engine()));
      saved::LastTaken.set(s, 1);
    }
    checkReward();
  });
}

void DailyRewardReward::checkReward() {
  guard([&] {
    giveRewardBool = false;  // a check that fails leaves nothing to claim
    auto& e = object().engine();
    auto& s = state();
    const int64_t now = daily::presentTicks(e);
    const auto readable = engine::StoredDate::tryParse(saved::PlayDateReward.get(s));
    if (!readable) {
      // A text that is no stored date would stop this check at every visit and leave nothing
      // to claim for good, videos watched included. It is written afresh, as a first visit
      // writes it, and read as today's date; the day in turn is kept.
      saved::PlayDateReward.setTicks(s, now);
      if (!saved::LastTaken.exists(s)) saved::LastTaken.set(s, 1);
    }
    const int64_t stored = readable.value_or(now);
    lastTaken = saved::LastTaken.get(s);
    if (!daily::sameLocalDate(e, now, stored)) {
      // A new date, also backwards. The day in turn is not moved by the date, only by claims.
      saved::PlayDateReward.setTicks(s, now);
      saved::DayRewardTaken.set(s, 0);
      giveRewardBool = true;
    } else {
      giveRewardBool = saved::DayRewardTaken.get(s) != 1;
    }
  });
}

// The flag is shared: a claim in the calendar since this visit's check takes today's reward too.
bool DailyRewardReward::rewardAvailable() const {
  return giveRewardBool && saved::DayRewardTaken.get(state()) != 1;
}

// ---------------------------------------------------------------- the panel

void DailyRewardReward::showPanel() {
  guard([&] {
    dailyrewardPanel->setActive(true);
    MainMenu::instance->mainPanel->setActive(false);
    giveGift(lastTaken);
  });
}

void DailyRewardReward::giveGift(int index) {
  guard([&] {
    dayy = index;
    for (int i = 0; i < rewards.size(); ++i) {
      rewards[i]->setActive(false);
      locks[i]->setActive(true);
    }
    rewards[int64_t{index} - 1]->setActive(true);
    locks[int64_t{index} - 1]->setActive(false);
  });
}

void DailyRewardReward::closePanel() {
  dailyrewardPanel->setActive(false);
  MainMenu::instance->mainPanel->setActive(true);
}

void DailyRewardReward::backRewardBtn() {
  guard([&] { closePanel(); });
}

void DailyRewardReward::closeRewardPanel() {
  guard([&] { closePanel(); });
}

// ---------------------------------------------------------------- claims

int DailyRewardReward::getReward(int day) { return daily::coinsAt(dayCoins, day); }

void DailyRewardReward::rewardCoins(int day) {
  guard([&] { daily::payCoins(state(), getReward(saved::IntKey::saturate(int64_t{day} - 1))); });
}

void DailyRewardReward::claimReward(int day) {
  // The day, the taken flag and the reward are saved as one change; if that fails, the coin
  // display turns back to the saved balance and the day on offer to the saved one.
  if (!state().transaction([&] { claimWrites(day); })) {
    guard([&] {
      lastTaken = saved::LastTaken.get(state());
      MainMenu::instance->coins->text = std::to_string(saved::coins.get(state()));
    });
  }
}

void DailyRewardReward::claimWrites(int day) {
  guard([&] {
    auto& s = state();
    if (claimBtn->activeSelf()) {
      if (!rewardAvailable()) {
        // Today's reward is taken (here, in the calendar, or by an offline claim that left the
        // claim button up): nothing is paid, and the popup turns to its look after a claim, so
        // that a video brings the day on offer within reach as it does after any claim.
        rewardswatchAD->setActive(true);
        claimBtn->setActive(false);
        return;
      }
      const int32_t next = saved::IntKey::saturate(int64_t{day} + 1);
      saved::LastTaken.set(s, next);
      lastTaken = next;
      saved::DayRewardTaken.set(s, 1);
      giveRewardBool = false;
      if (day >= 8) return;

      auto carOrCoins = [&](int car, int coins) {
        const saved::IntKey key = saved::car(car);
        if (key.get(s) == 1)
          daily::payCoins(s, coins);
        else
          key.set(s, 1);
        rewardsound->play();
      };
      switch (day) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
          rewardCoins(day);
          break;
        case 3:
          carOrCoins(thirdDayCar, thirdDayCoins);
          break;
        case 7:
          carOrCoins(seventhDayCar, seventhDayCoins);
          saved::LastTaken.set(s, 1);  // the week starts again
          lastTaken = 1;
          day = 0;
          break;
        default:
          break;  // no day of the week: nothing to pay
      }

      if (online()) {
        giveGift(saved::IntKey::saturate(int64_t{day} + 1));
        for (auto& r : rewards) daily::childAt(*r, 0).setActive(true);
        rewardswatchAD->setActive(true);
        claimBtn->setActive(false);
      } else {
        closePanel();  // the claim button stays up
      }
    } else if (rewardswatchAD->activeSelf()) {
      watchadbtnclick();
    }
  });
}

void DailyRewardReward::giveSecondDayreward() { claimReward(dayy); }

// ---------------------------------------------------------------- the video

void DailyRewardReward::watchadbtnclick() {
  guard([&] {
    if (online())
      requestVideo(VideoCondition::dailyrewarAd);
    else
      daily::disableButton(rewardswatchAD);
  });
}

// Whichever screen asked for it: the claim button returns and today's reward is available again,
// so the day on offer can be claimed at once.
void DailyRewardReward::videowatched() {
  guard([&] {
    rewardswatchAD->setActive(false);
    claimBtn->setActive(true);
    saved::DayRewardTaken.set(state(), 0);
    checkReward();
    giveRewardBool = true;  // what the video promised: the day on offer, claimable at once
  });
}

}  // namespace game
