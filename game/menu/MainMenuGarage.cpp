// The garage: paging through the cars, buying one with coins and selecting an owned one. The
// first display of each menu scene (car 0, its select and next buttons) is the scene's set-up:
// opening the garage refreshes nothing.
#include <string>

#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/AnalyticsManager.h"
#include "game/core/SavedKeys.h"
#include "game/menu/MainMenu.h"

namespace game {

using engine::guard;

void MainMenu::openGaragePanel() {
  guard([&] {
    click();
    garagePanel->setActive(true);
    mainPanel->setActive(false);
    camera->setActive(true);
    AnalyticsManager::Instance->generalAnalytics("PlayBtn");
  });
}

// The camera stays on behind the main panel: only the mode selection switches it off.
void MainMenu::closeGarage() {
  guard([&] {
    click();
    garagePanel->setActive(false);
    mainPanel->setActive(true);
  });
}

// The buttons at the ends are hidden, so paging stops there; the wrap-around only happens when
// the operation is called directly.
void MainMenu::NextCar() {
  guard([&] {
    click();
    carIndex = carIndex + 1 < cars.size() ? carIndex + 1 : 0;
    carBackBtn->object().setActive(true);
    if (carIndex == cars.size() - 1) carNectBtn->object().setActive(false);
    checkCarStats();
    showCar();
    checkCarAdsStatus();
  });
}

void MainMenu::previousCar() {
  guard([&] {
    click();
    carIndex = carIndex > 0 ? carIndex - 1 : cars.size() - 1;
    carNectBtn->object().setActive(true);
    if (carIndex == 0) carBackBtn->object().setActive(false);
    checkCarStats();
    showCar();
    checkCarAdsStatus();
  });
}

void MainMenu::showCar() {
  guard([&] {
    for (auto& car : cars) car->setActive(false);
    for (auto& specs : carsSpecs) specs->setActive(false);
    cars[carIndex]->setActive(true);
    carsSpecs[carIndex]->setActive(true);
  });
}

void MainMenu::checkCarStats() {
  guard([&] {
    const bool owned = saved::car(carIndex).get(state()) != 0;
    selectbtn->object().setActive(owned);
    purchasebtn->object().setActive(!owned);
    purchaseAdsBtn->object().setActive(!owned);
    if (!owned) purchasetext->text = std::to_string(carPrice[carIndex]);
  });
}

void MainMenu::checkCarAdsStatus() {
  guard([&] {
    const int64_t left = int64_t{adTarget(carIndex)} - saved::AdcountCars(carIndex).get(state());
    adCars->text = std::to_string(left);
  });
}

// Short of coins is no failure: the store opens from the garage and returns to it when closed.
// A bought car is not selected; the player presses select afterwards.
void MainMenu::purchaseCar() {
  guard([&] {
    click();
    const int balance = saved::coins.get(state());
    const int price = carPrice[carIndex];
    if (balance < price) {
      openStorePanel();
      return;
    }
    // Shown before it is saved, as a purchase goes: without the coin display nothing is bought.
    const int32_t left = saved::IntKey::saturate(int64_t{balance} - price);
    showCoins(left);
    // The price and the car are saved together or not at all; a save that fails (a full disk)
    // leaves both as they were, and the screen shows what is saved.
    const bool saved = state().transaction([&] {
      saved::coins.set(state(), left);
      saved::car(carIndex).set(state(), 1);
    });
    if (!saved) showCoins(saved::coins.get(state()));
    checkCarStats();
  });
}

void MainMenu::selectCar() {
  guard([&] {
    click();
    saved::player.set(state(), carIndex);
    modeSelectionPanel->setActive(true);
    garagePanel->setActive(false);
    camera->setActive(false);
  });
}

}  // namespace game
