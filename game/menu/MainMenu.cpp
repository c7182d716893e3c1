#include "game/menu/MainMenu.h"

#include "engine/core/Engine.h"

namespace game {

using engine::guard;

engine::Ref<MainMenu> MainMenu::instance;

TAXI_DESCRIBE(MainMenu) {
  d.staticField("instance", &MainMenu::instance);
  d.staticField("totalLevels", &MainMenu::totalLevels);

  d.field("mainPanel", &MainMenu::mainPanel);
  d.field("garagePanel", &MainMenu::garagePanel);
  d.field("camera", &MainMenu::camera);
  d.field("modeSelectionPanel", &MainMenu::modeSelectionPanel);
  d.field("levelSelectionPanel", &MainMenu::levelSelectionPanel);
  d.field("loadingPanel", &MainMenu::loadingPanel);
  d.field("storePanel", &MainMenu::storePanel);
  d.field("coinsPanel", &MainMenu::coinsPanel);
  d.field("quitPanel", &MainMenu::quitPanel);
  d.field("coinsWarning", &MainMenu::coinsWarning);
  d.field("bottombar", &MainMenu::bottombar);

  d.field("coins", &MainMenu::coins);
  d.field("purchasetext", &MainMenu::purchasetext);
  d.field("adCars", &MainMenu::adCars);
  d.field("unlockcaradtext", &MainMenu::unlockcaradtext);

  d.field("purchasebtn", &MainMenu::purchasebtn);
  d.field("purchaseAdsBtn", &MainMenu::purchaseAdsBtn);
  d.field("selectbtn", &MainMenu::selectbtn);
  d.field("carBackBtn", &MainMenu::carBackBtn);
  d.field("carNectBtn", &MainMenu::carNectBtn);

  d.field("cars", &MainMenu::cars);
  d.field("carsSpecs", &MainMenu::carsSpecs);
  d.field("carPrice", &MainMenu::carPrice);
  d.field("levelsPanel", &MainMenu::levelsPanel);
  d.field("lockedLevel", &MainMenu::lockedLevel);
  d.field("unlockedLevel", &MainMenu::unlockedLevel);
  d.field("adCoins", &MainMenu::adCoins);

  describeSettingsPanel(d);

  d.op("startSubMethod", &MainMenu::startSubMethod);
  d.op("openQuitPanel", &MainMenu::openQuitPanel);
  d.op("closeQuitPanel", &MainMenu::closeQuitPanel);
  d.op("appClose", &MainMenu::appClose);
  d.op("moreGames", &MainMenu::moreGames);
  d.op("openRateUSPanel", &MainMenu::openRateUSPanel);
  d.op("privacyPolicy", &MainMenu::privacyPolicy);
  d.op("closeCoinsWarning", &MainMenu::closeCoinsWarning);

  d.op("openGaragePanel", &MainMenu::openGaragePanel);
  d.op("closeGarage", &MainMenu::closeGarage);
  d.op("NextCar", &MainMenu::NextCar);
  d.op("previousCar", &MainMenu::previousCar);
  d.op("purchaseCar", &MainMenu::purchaseCar);
  d.op("selectCar", &MainMenu::selectCar);
  d.op("showCar", &MainMenu::showCar);
  d.op("checkCarStats", &MainMenu::checkCarStats);
  d.op("checkCarAdsStatus", &MainMenu::checkCarAdsStatus);

  d.op("openLevelSelectionPanel", &MainMenu::openLevelSelectionPanel);
  d.op("closeLevelSelectionPanel", &MainMenu::closeLevelSelectionPanel);
  d.op("closeModePanel", &MainMenu::closeModePanel);
  d.op("levelOpen", &MainMenu::levelOpen);
  d.op("showCurrentLevelPanel", &MainMenu::showCurrentLevelPanel);
  d.op("callLoadingPanel", &MainMenu::callLoadingPanel);
  d.op("loadGamePlay", &MainMenu::loadGamePlay);
  d.op("unlockLevel", &MainMenu::unlockLevel);

  d.op("openStorePanel", &MainMenu::openStorePanel);
  d.op("closeStorePanel", &MainMenu::closeStorePanel);
  d.op("checkCoinAdsStatus", &MainMenu::checkCoinAdsStatus);
  d.op("unlockCarsByAds", &MainMenu::unlockCarsByAds);
  d.op("getCoinsByAds", &MainMenu::getCoinsByAds);
  d.op("callAdsMAnagerReward", &MainMenu::callAdsMAnagerReward);
  d.op("unlockallcarsbyad", &MainMenu::unlockallcarsbyad);
  d.op("rewardUnlockCars", &MainMenu::rewardUnlockCars);
  d.op("rewardUnlockLevels", &MainMenu::rewardUnlockLevels);
  d.op("givingAdCoinsReward", &MainMenu::givingAdCoinsReward);
  d.op("rewardedAdvideo", &MainMenu::rewardedAdvideo);
  d.op("unlockingCarsByAds", &MainMenu::unlockingCarsByAds);
  d.op("unlockallcardrewarded", &MainMenu::unlockallcardrewarded);

  d.op("initializeSettings", &MainMenu::initializeSettings);
  d.op("openSettingPanel", &MainMenu::openSettingPanel);
  d.op("closeSettingPanel", &MainMenu::closeSettingPanel);
  d.op("soundOn", &MainMenu::soundOn);
  d.op("soundOff", &MainMenu::soundOff);
  d.op("buttonControl", &MainMenu::buttonControl);
  d.op("steerinControl", &MainMenu::steerinControl);
  d.op("tiltControl", &MainMenu::tiltControl);
  // setControl takes four arguments: no button can call it, so it is not listed.
}

void MainMenu::onCreate() {
  // The ad service's reward routes and the daily reward screens find the menu through this.
  instance = ref<MainMenu>();
}

void MainMenu::onSceneStart() {}
void MainMenu::onFocus(bool) {}
void MainMenu::startSubMethod() {}
void MainMenu::openQuitPanel() {}
void MainMenu::closeQuitPanel() {}
void MainMenu::appClose() {}
void MainMenu::moreGames() {}
void MainMenu::openRateUSPanel() {}
void MainMenu::privacyPolicy() {}
void MainMenu::closeCoinsWarning() {}

}  // namespace game
