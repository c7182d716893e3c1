#include "game/rewards/DailyReward.h"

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

engine::Ref<DailyReward> DailyReward::instance;

TAXI_DESCRIBE(DailyReward) {
  d.field("rewards", &DailyReward::rewards);
  d.field("disableRewards", &DailyReward::disableRewards);
  d.field("adTag", &DailyReward::adTag);
  d.field("rewardswatchAD", &DailyReward::rewardswatchAD);
  d.field("watchadnext", &DailyReward::watchadnext);
  d.field("dailyrewardPanel", &DailyReward::dailyrewardPanel);
  d.field("rewardsound", &DailyReward::rewardsound);
  d.staticField("instance", &DailyReward::instance);
  d.field("dayy", &DailyReward::dayy);
  d.staticField("gameStart", &DailyReward::gameStart);
  d.field("isfirsttime", &DailyReward::isfirsttime);

  d.op("checkReward", &DailyReward::checkReward);
  d.op("giveGift", &DailyReward::giveGift);
  d.op("getReward", &DailyReward::getReward);
  d.op("claimReward", &DailyReward::claimReward);
  d.op("watchadbtnNextclick", &DailyReward::watchadbtnNextclick);
  d.op("giveSecondDayreward", &DailyReward::giveSecondDayreward);
  d.op("watchadbtnclick", &DailyReward::watchadbtnclick);
  d.op("videowatched", &DailyReward::videowatched);
  d.op("closewatchAdPanel", &DailyReward::closewatchAdPanel);
  d.op("backRewardBtn", &DailyReward::backRewardBtn);
  d.op("openRewardPanel", &DailyReward::openRewardPanel);
  d.op("delay", &DailyReward::delay);
}

void DailyReward::onCreate() {
  if (!instance) instance = ref<DailyReward>();
  // The menu's second start step leaves the bottom bar alone while this panel is up.
  dailyscreens::setCalendarPanelQuery(daily::panelShowing<DailyReward>());
}

// ---------------------------------------------------------------- the run's first check

void DailyReward::onSceneStart() {
  // A failure (a "PlayDate" that is not a number, a missing object) leaves gameStart unset, so
  // the next menu start of this run checks again.
  guard([&] {
    if (gameStart) return;
    auto& s = state();
    if (!saved::PlayDate.exists(s)) {
      saved::PlayDate.setTicks(s, daily::presentTicks(object().engine()));
      saved::LastTaken1.set(s, 1);
    }
    checkReward();
    showArmedOffer();
    gameStart = true;
    isfirsttime = true;
  });
}

void DailyReward::checkReward() {
  auto& e = object().engine();
  auto& s = state();
  const int64_t now = daily::presentTicks(e);
  const int64_t stored = saved::PlayDate.ticks(s);  // throws on a text that is not a number
  const int day = saved::LastTaken1.get(s);
  if (!daily::sameLocalDate(e, now, stored)) {
    // A new date, also backwards: an offer not taken expires, and the day in turn is due.
    saved::nextDayreward.set(s, 0);
    saved::PlayDate.setTicks(s, now);
    saved::DayRewardTaken.set(s, 0);
    giveGift(day);
  } else if (saved::DayRewardTaken.get(s) == 1) {
    for (auto& r : rewards) r->setActive(false);
  } else {
    giveGift(day);
  }
}

// An offer armed earlier today (its claim was made offline, or the panel was left) comes back on
// the day it offers, the stored next day, never an element past the seventh; and the day is
// recorded as if its predecessor had been opened, so the video grants exactly that day.
void DailyReward::showArmedOffer() {
  auto& s = state();
  if (saved::nextDayreward.get(s) == 1) {
    const int offered = saved::LastTaken1.get(s);
    watchadnext->setActive(true);
    showNextDayOffer(offered);
    dayy = saved::IntKey::saturate(int64_t{offered} - 1);
  } else {
    watchadnext->setActive(false);  // no offer, so no day's element is touched
  }
}

void DailyReward::giveGift(int index) {
  guard([&] {
    dayy = index;
    dailyrewardPanel->setActive(true);
    for (auto& r : rewards) r->setActive(false);
    rewards[int64_t{index} - 1]->setActive(true);
    disableRewards[int64_t{index} - 1]->setActive(false);
  });
}

// ---------------------------------------------------------------- claims

int DailyReward::getReward(int day) { return daily::coinsAt(dayCoins, day); }

void DailyReward::grant(int day) {
  auto& s = state();
  auto carOrCoins = [&](int car, int coins) {
    const saved::IntKey key = saved::car(car);
    if (key.get(s) == 1)
      daily::payCoins(s, coins);
    else
      key.set(s, 1);
  };
  switch (day) {
    case 3:
      carOrCoins(thirdDayCar, thirdDayCoins);
      break;
    case 7:
      carOrCoins(seventhDayCar, seventhDayCoins);
      saved::LastTaken1.set(s, 1);  // the next date starts the week again
      break;
    default:
      daily::payCoins(s, getReward(day - 1));
  }
}

void DailyReward::claimReward(int day) {
  auto& s = state();
  if (saved::nextDayreward.get(s) != 0) {
    watchadbtnNextclick();  // while the offer is armed every claim asks for its video
    return;
  }
  checkDay(day);
  if (saved::DayRewardTaken.get(s) == 1) {
    // Today's reward is taken (the popup's claim takes it too, perhaps since this panel was put
    // up): nothing is paid, and the panel turns to what the day check offers now.
    showOfferNow();
    return;
  }
  claimDay(day);
}

// A control bound to a day outside the week is refused before anything is written, so the
// stored next day never leaves 1 to 7.
void DailyReward::checkDay(int day) {
  if (day < 1 || day > 7) throw engine::IndexOutOfRange("no reward for day " + std::to_string(day));
}

// The claim itself, also the next-day offer's grant, which pays with today's reward taken.
void DailyReward::claimDay(int day) {
  auto& s = state();
  checkDay(day);
  // The day, the taken flag, the reward and the armed offer are saved as one change; if that
  // fails, the coin display turns back to the saved balance (the panel stays as the claim left
  // it, and the same day is offered again at the next check).
  if (!s.transaction([&] { claimDayWrites(day); })) showSavedCoins();
}

void DailyReward::claimDayWrites(int day) {
  auto& s = state();
  saved::LastTaken1.set(s, day + 1);
  saved::DayRewardTaken.set(s, 1);
  rewards[int64_t{dayy} - 1]->setActive(false);
  disableRewards[int64_t{dayy} - 1]->setActive(true);
  grant(day);
  if (day == 3 || day == 7)
    rewardsound->play();
  else
    schedule(&DailyReward::delay, 0.1);

  if (day != 7 && isfirsttime) {
    saved::nextDayreward.set(s, 1);
    if (online()) {
      watchadnext->setActive(true);
      showNextDayOffer(day + 1);
    } else {
      // The offer stays armed: the next menu visit of a run shows it again.
      watchadnext->setActive(false);
      dailyrewardPanel->setActive(false);
    }
    isfirsttime = false;
  }
}

// The day's element as a video offer: shown without its fourth child, its not-claimable look
// hidden, and the video mark on, except on day 4 (after day 3's car), which shows no mark.
void DailyReward::showNextDayOffer(int offeredDay) {
  auto& element = *rewards[int64_t{offeredDay} - 1];
  element.setActive(true);
  daily::childAt(element, 3).setActive(false);
  disableRewards[int64_t{offeredDay} - 1]->setActive(false);
  if (offeredDay != 4) adTag[int64_t{offeredDay} - 1]->setActive(true);
}

void DailyReward::showSavedCoins() {
  guard([&] { MainMenu::instance->coins->text = std::to_string(saved::coins.get(state())); });
}

void DailyReward::delay() { rewardsound->play(); }

// ---------------------------------------------------------------- videos

void DailyReward::watchadbtnNextclick() {
  if (!online()) {
    daily::disableButton(rewardswatchAD);
    return;
  }
  requestVideo(VideoCondition::nextdayReward);
}

void DailyReward::giveSecondDayreward() {
  auto& s = state();
  dailyrewardPanel->setActive(false);
  watchadnext->setActive(false);
  rewards[dayy]->setActive(false);
  disableRewards[dayy]->setActive(true);
  saved::nextDayreward.set(s, 0);
  claimDay(saved::IntKey::saturate(int64_t{dayy} + 1));
}

// This video's reward is routed to the day reward popup, which grants for it.
void DailyReward::watchadbtnclick() {
  if (!online()) {
    daily::disableButton(rewardswatchAD);
    return;
  }
  requestVideo(VideoCondition::dailyrewarAd);
}

// No route of the ad service reaches this. Were one to, it claims the day the panel is open on
// while today's reward is still untaken: never a day already claimed (which would pay twice),
// and nothing when this visit gave no day.
void DailyReward::videowatched() {
  rewardswatchAD->setActive(false);
  dailyrewardPanel->setActive(false);
  if (dayy >= 1 && saved::DayRewardTaken.get(state()) != 1) claimReward(dayy);
}

// ---------------------------------------------------------------- panel controls

void DailyReward::closewatchAdPanel() {
  rewardswatchAD->setActive(false);
  dailyrewardPanel->setActive(false);
}

void DailyReward::backRewardBtn() {
  guard([&] { dailyrewardPanel->setActive(false); });
}

// The menu's CALENDAR control. The panel offers what the day check would offer now, never the
// panel as it was left: the popup may have taken today's reward since, or the date moved on.
void DailyReward::openRewardPanel() {
  dailyrewardPanel->setActive(true);
  showOfferNow();
}

void DailyReward::showOfferNow() {
  // Every day starts from its not-claimable look; the check then puts up the day it offers.
  for (int i = 0; i < rewards.size(); ++i) {
    rewards[i]->setActive(false);
    daily::childAt(*rewards[i], 3).setActive(true);
    disableRewards[i]->setActive(true);
    adTag[i]->setActive(false);
  }
  auto& s = state();
  if (engine::StoredDate::tryParse(saved::PlayDate.get(s))) {
    checkReward();
  } else if (saved::DayRewardTaken.get(s) != 1) {
    // A date the check cannot read is left for the run's first check, which stops on it; here
    // the flag alone says whether today's reward is still there, as on the same date.
    giveGift(saved::LastTaken1.get(s));
  }
  showArmedOffer();
}

}  // namespace game
