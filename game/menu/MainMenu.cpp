/*
 * Binds the menu's fields and operations to the names the scene uses and brings the menu up in
 * three steps. onCreate publishes `instance`, onSceneStart sets the level count and the coin text,
 * and startSubMethod follows 0.1 s later with the settings and level locks. The quit panel and
 * link handlers click first through soundManager::instance, so that object has to exist before
 * they can do anything else.
 */
#include "game/menu/MainMenu.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/store/SavedState.h"
#include "game/config/GameSettings.h"
#include "game/core/SavedKeys.h"
#include "game/core/soundManager.h"
#include "game/menu/DailyScreens.h"

namespace game {

using engine::guard;

engine::Ref<MainMenu> MainMenu::instance;

// The strings are the names the scene's data and buttons use, so they must stay as they are, odd
// spellings such as "carNectBtn" included, even if a member is renamed.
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

  // Adds the inherited panel fields and also the settings operations, which is why soundOn,
  // buttonControl and the like are not in the list below.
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
}

// A plain overwrite: unlike soundManager, where the first copy wins, the menu created last takes
// over, so reloading the scene replaces the old reference.
void MainMenu::onCreate() {
  // The ad service's reward routes and the daily reward screens find the menu through this.
  instance = ref<MainMenu>();
}

// ---------------------------------------------------------------- steps shared by the panels

void MainMenu::click() { soundManager::instance->onClickButton(); }

// Changes the text only and leaves the saved key alone, so the caller must pass a balance that
// matches what is saved.
void MainMenu::showCoins(int balance) { coins->text = std::to_string(balance); }

// Looks up a fixed table of six entries: car 3 gives 2, while -1 and 6 throw. The check comes
// before the cast because a negative index would become a huge unsigned one.
int MainMenu::adTarget(int car) {
  if (car < 0 || car >= static_cast<int>(carAdTargets.size()))
    throw engine::IndexOutOfRange("car " + std::to_string(car) + " has no video target");
  return carAdTargets[static_cast<std::size_t>(car)];
}

// ---------------------------------------------------------------- scene start

void MainMenu::onSceneStart() {
  // One guard covers all these steps, so an empty soundManager reference ends the start at the
  // first of them and the delayed second step is not scheduled. A missing bgSound does not,
  // because bgSoundVolume has a guard of its own.
  guard([&] {
    soundManager::instance->bgSoundVolume(0.7f);
    totalLevels = lockedLevel.size();
    // Runs at every menu start but writes only while the key is absent, so an existing value is
    // kept.
    saved::car(0).giveFirstValue(state());  // car 0 is owned from the first run on
    // A new player has no "coins" key yet; it reads 0 and the text shows "0".
    showCoins(saved::coins.get(state()));
    schedule(&MainMenu::startSubMethod, 0.1);
  });
}

// 0.1 s after the start, by which time the seven-day calendar has put up its panel if a reward
// is due: the bottom bar is only animated in when that panel is not in front of it.
void MainMenu::startSubMethod() {
  guard([&] {
    initializeSettings();
    unlockLevel();
    // No calendar screen is registered yet in builds without it: it then counts as not showing.
    if (!dailyscreens::calendarPanelShowing()) bottombar->require<engine::Tween>().restart();
    // Comes last, so a missing bottombar that had to be animated ends the handler first and this
    // text stays as the scene has it.
    unlockcaradtext->text = std::to_string(saved::unlockallcarsreward.get(state()));
  });
}

// ---------------------------------------------------------------- focus

void MainMenu::onFocus(bool hasFocus) {
  guard([&] { followFocus(hasFocus); });
}

// ---------------------------------------------------------------- quit panel

void MainMenu::openQuitPanel() {
  guard([&] {
    // onClickButton guards itself, so a missing btnclick costs only the sound and the panel still
    // opens. An empty soundManager reference throws here, before the panel is touched.
    click();
    quitPanel->setActive(true);
  });
}

void MainMenu::closeQuitPanel() {
  guard([&] {
    click();
    quitPanel->setActive(false);
  });
}

void MainMenu::appClose() {
  guard([&] {
    // Quitting is asked for before the click, so a missing soundManager cannot keep the game open;
    // the click is reached only if quit() returns.
    object().engine().platform().quit();
    click();
  });
}

// ---------------------------------------------------------------- links

void MainMenu::openLink(const std::string& url) {
  click();
  if (!online()) return;  // offline the link buttons only click
  // Reached only while online, so an empty address goes unnoticed offline. The exception ends in
  // the calling handler's guard: the click has been asked for and no page opens.
  if (url.empty()) throw engine::ScriptError("no link address in the build settings");
  object().engine().platform().openURL(url);
}

void MainMenu::moreGames() {
  // The address is an argument, so gameSettings() is evaluated before openLink plays its click;
  // the two handlers below work the same way.
  guard([&] { openLink(gameSettings().links.developerPage); });
}

void MainMenu::openRateUSPanel() {
  guard([&] { openLink(gameSettings().links.gamePage); });
}

void MainMenu::privacyPolicy() {
  guard([&] { openLink(gameSettings().links.privacyPolicy); });
}

// ---------------------------------------------------------------- coins warning

void MainMenu::closeCoinsWarning() {
  // Plays no click, unlike closeQuitPanel, so closing the warning does not depend on soundManager.
  guard([&] { coinsWarning->setActive(false); });
}

}  // namespace game
