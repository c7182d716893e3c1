// The store page and everything a rewarded video brings in the menu. A request only records what
// it wants and asks the ad service for a video; the ad service calls the reward routine back
// (through `instance`) once a video has been watched to its end, and never otherwise.
#include <string>

#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/SavedKeys.h"
#include "game/menu/DailyScreens.h"
#include "game/menu/MainMenu.h"

namespace game {

using engine::guard;

namespace {
// The panels the store can be opened from, tested in this order; the store remembers the
// number (index + 1) of the one it hid.
constexpr MainMenu::Object MainMenu::*kStoreSources[] = {
    &MainMenu::mainPanel, &MainMenu::garagePanel, &MainMenu::modeSelectionPanel,
    &MainMenu::levelSelectionPanel};
}  // namespace

// ---------------------------------------------------------------- the store frame

// No click either way, and the garage camera is left alone: opened from the garage, the store
// shows over the garage's view.
void MainMenu::openStorePanel() {
  guard([&] {
    // No day reward popup is registered in builds without it: it then counts as not showing.
    if (dailyscreens::popupPanelShowing() || storePanel->activeInHierarchy()) return;
    storePanel->setActive(true);
    coinsPanel->setActive(true);
    int from = 0;  // none showing: nothing is hidden and closing shows nothing
    for (int i = 0; i < 4 && from == 0; ++i) {
      const Object& panel = this->*kStoreSources[i];
      if (panel->activeInHierarchy()) {
        panel->setActive(false);
        from = i + 1;
      }
    }
    panelIndex = from;
    checkCoinAdsStatus();
  });
}

void MainMenu::closeStorePanel() {
  guard([&] {
    storePanel->setActive(false);
    if (panelIndex >= 1 && panelIndex <= 4) (this->*kStoreSources[panelIndex - 1])->setActive(true);
    panelIndex = 0;
  });
}

void MainMenu::checkCoinAdsStatus() {
  guard([&] {
    for (int offer = 1; offer <= 4; ++offer)
      adCoins[offer - 1]->text = std::to_string(saved::Adcount(offer).get(state()));
  });
}

// ---------------------------------------------------------------- video requests

void MainMenu::unlockCarsByAds() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::isUnlockCarAds);
  });
}

// Offers 3 and 4 pay once for good: after their reward they ask for no video. The event is
// logged for every press that gets that far, online or not.
void MainMenu::getCoinsByAds(int coinstype) {
  guard([&] {
    if (online()) {
      const bool done = (coinstype == 4 && saved::Adcount(4).get(state()) == 2) ||
                        (coinstype == 3 && saved::Adcount(3).get(state()) == 2);
      if (done) return;
      cointype = coinstype;
      requestVideo(VideoCondition::isCoinsbyAds);
    }
    AnalyticsManager::Instance->generalAnalytics("StoreOffer" + std::to_string(coinstype));
  });
}

void MainMenu::callAdsMAnagerReward() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::freeCoins);
  });
}

void MainMenu::unlockallcarsbyad() {
  guard([&] {
    if (online()) requestVideo(VideoCondition::unlockallcarad);
  });
}

// ---------------------------------------------------------------- rewards

// Counters are compared for equality: offers 1 and 2 start over after paying, 3 and 4 stay at 2.
void MainMenu::givingAdCoinsReward() {
  const int offer = cointype;
  // The counter and what it pays are saved as one change; if that fails the screen turns back to
  // what is saved.
  const bool saved = state().transaction([&] { payAdCoinsReward(offer); });
  if (!saved) showSavedStore(offer);
}

void MainMenu::payAdCoinsReward(int offer) {
  guard([&] {
    const saved::IntKey counter = saved::Adcount(offer);
    const int32_t count = counter.add(state(), 1);
    adCoins[offer - 1]->text = std::to_string(count);

    auto payCoins = [&](int amount) {
      showCoins(saved::coins.add(state(), amount));
      counter.set(state(), 0);
      adCoins[offer - 1]->text = "0";
    };
    if (offer == 1 && count == 1) {
      payCoins(500);
    } else if (offer == 2 && count == 2) {
      payCoins(1000);
    } else if (offer == 3 && count == 2) {
      rewardUnlockLevels();
    } else if (offer == 4 && count == 2) {
      unlockcaradtext->text = std::to_string(saved::unlockallcarsreward.add(state(), 1));
      rewardUnlockCars();
    }
  });
}

// Free coins: every completed video pays, with no counter.
void MainMenu::rewardedAdvideo() {
  guard([&] { showCoins(saved::coins.add(state(), 100)); });
}

// Car 0 has no unlock step: it is owned from the first run, so its video button never shows.
void MainMenu::unlockingCarsByAds() {
  guard([&] {
    const int car = carIndex;
    const saved::IntKey counter = saved::AdcountCars(car);
    int32_t count = 0;
    const bool saved = state().transaction([&] {
      count = counter.add(state(), 1);
      if (car >= 1 && count == adTarget(car)) saved::car(car).set(state(), 1);
    });
    if (!saved) count = counter.get(state());
    adCars->text = std::to_string(int64_t{adTarget(car)} - count);
    if (saved::car(car).get(state()) == 1 && car >= 1 && count == adTarget(car)) {
      purchasebtn->object().setActive(false);
      purchaseAdsBtn->object().setActive(false);
      selectbtn->object().setActive(true);
    }
  });
}

// The count is not capped: past 2 it only counts on.
void MainMenu::unlockallcardrewarded() {
  guard([&] {
    const int32_t count = saved::unlockallcarsreward.add(state(), 1);
    unlockcaradtext->text = std::to_string(count);
    if (count == 2) rewardUnlockCars();
  });
}

void MainMenu::rewardUnlockCars() {
  guard([&] {
    state().transaction([&] {
      for (int i = 0; i < cars.size(); ++i) saved::car(i).set(state(), 1);
    });
    checkCarStats();  // the car on show gets its select button
  });
}

void MainMenu::rewardUnlockLevels() {
  guard([&] {
    saved::Levels.set(state(), totalLevels - 1);
    unlockLevel();
  });
}

// After a store reward that could not be saved: the coin display, the offer's counter and the car
// on show as they are saved.
void MainMenu::showSavedStore(int offer) {
  guard([&] { showCoins(saved::coins.get(state())); });
  guard([&] { adCoins[offer - 1]->text = std::to_string(saved::Adcount(offer).get(state())); });
  guard([&] { unlockcaradtext->text = std::to_string(saved::unlockallcarsreward.get(state())); });
  checkCarStats();
}

}  // namespace game
