// MainMenu: the controller of the menu scene "MainMenu". One object of the scene carries it; the
// rest of the scene is panels, buttons and texts that its fields name.
//
// What it owns: the scene start and its delayed second step, the coin display, the way between
// the panels (main, garage, mode selection, level selection, store, and the quit, settings,
// coins warning and loading panels over them), the garage, the level locks and the loading of a
// level, the store page with every reward a rewarded video brings in the menu, and the menu's
// copy of the settings panel. Who calls it: the scene's buttons ("MainMenu.<op>"), the engine
// (creation, scene start, focus, delayed calls) and the ad service's reward routes, which reach
// the reward routines through `instance`. The daily reward screens use `instance` for `coins`
// and `mainPanel`.
//
// Every operation is a handler that runs its steps under engine::guard: a missing reference or
// an index outside a list ends that handler silently, and the steps done stay done.
//
// The member definitions are split by panel: MainMenu.cpp (descriptor, start, focus, quit panel,
// links, coins warning), MainMenuGarage.cpp, MainMenuLevels.cpp, MainMenuStore.cpp (store and
// rewards) and MainMenuSettings.cpp.
#pragma once

#include <array>
#include <string>

#include "engine/core/Array.h"
#include "engine/ui/Widgets.h"
#include "game/ads/VideoCondition.h"
#include "game/core/GameScript.h"
#include "game/core/SettingsPanel.h"

namespace game {

class MainMenu : public GameScript, public SettingsPanel {
  TAXI_COMPONENT(MainMenu)

 public:
  using Object = engine::Ref<engine::SceneObject>;
  using Text = engine::Ref<engine::TextLabel>;
  using ButtonRef = engine::Ref<engine::Button>;

  static engine::Ref<MainMenu> instance;  // the menu scene loaded now; set at creation
  // Number of levels: the entries of lockedLevel, set at every menu start. The level scene reads
  // it and relies on the menu having started once before any level.
  static inline int totalLevels = 0;

  // Rewarded videos needed to unlock each car, by garage index; car 0 is owned from the start.
  static constexpr std::array<int, 6> carAdTargets{0, 1, 1, 2, 2, 2};

  // ---- panels (the five main ones move into one another; the rest show over them)
  Object mainPanel;
  Object garagePanel;
  Object camera;  // the garage's view of the car models
  Object modeSelectionPanel;
  Object levelSelectionPanel;
  Object loadingPanel;
  Object storePanel;
  Object coinsPanel;  // the store's page of video offers
  Object quitPanel;
  Object coinsWarning;
  Object bottombar;  // carries the Tween restarted by the second start step
  // settingPanel and the other settings fields come from SettingsPanel.

  // ---- texts
  Text coins;            // the saved "coins" in decimal
  Text purchasetext;     // the price of the car on show
  Text adCars;           // videos the car on show still needs
  Text unlockcaradtext;  // the saved "unlockallcarsreward"

  // ---- garage buttons
  ButtonRef purchasebtn;
  ButtonRef purchaseAdsBtn;
  ButtonRef selectbtn;
  ButtonRef carBackBtn;
  ButtonRef carNectBtn;

  // ---- lists
  engine::Array<Object> cars;         // the garage models, one per car; its length is the car count
  engine::Array<Object> carsSpecs;    // one stats card per car, shown with its model
  engine::Array<int> carPrice;        // price in coins per car (car 0's is never used)
  engine::Array<Object> levelsPanel;  // pages of level buttons
  engine::Array<Object> lockedLevel;  // entry i: the PLAYABLE button of level i + 1
  engine::Array<Object> unlockedLevel;  // entry i: the LOCKED look of slot i + 1
  engine::Array<Text> adCoins;          // entry k: videos watched toward store offer k + 1

  void onCreate() override;
  void onSceneStart() override;
  void onFocus(bool hasFocus) override;

  // ---- shell (MainMenu.cpp)
  void startSubMethod();
  void openQuitPanel();
  void closeQuitPanel();
  void appClose();
  void moreGames();
  void openRateUSPanel();
  void privacyPolicy();
  void closeCoinsWarning();

  // ---- garage (MainMenuGarage.cpp)
  void openGaragePanel();
  void closeGarage();
  void NextCar();
  void previousCar();
  void purchaseCar();
  void selectCar();
  void showCar();
  void checkCarStats();
  void checkCarAdsStatus();

  // ---- levels (MainMenuLevels.cpp)
  void openLevelSelectionPanel();
  void closeLevelSelectionPanel();
  void closeModePanel();
  void levelOpen(int levelNumber);  // 1-based
  void showCurrentLevelPanel();
  void callLoadingPanel();
  void loadGamePlay();
  void unlockLevel();

  // ---- store and rewards (MainMenuStore.cpp)
  void openStorePanel();
  void closeStorePanel();
  void checkCoinAdsStatus();
  void unlockCarsByAds();
  void getCoinsByAds(int coinstype);  // offer 1 to 4
  void callAdsMAnagerReward();
  void unlockallcarsbyad();
  void rewardUnlockCars();
  void rewardUnlockLevels();
  // Called by the ad service's reward routes once a video has been watched to its end.
  void givingAdCoinsReward();
  void rewardedAdvideo();
  void unlockingCarsByAds();
  void unlockallcardrewarded();

  // ---- settings (MainMenuSettings.cpp)
  void initializeSettings();
  void openSettingPanel();
  void closeSettingPanel();
  void soundOn();
  void soundOff();
  void buttonControl(bool isSound);
  void steerinControl(bool isSound);
  void tiltControl(bool isSound);
  void setControl(bool steering, bool button, bool tilt, int index);

 private:
  // 0 whenever the scene is loaded: nothing but the scene's own operations changes them.
  int carIndex = 0;    // the car on show in the garage
  int levelIndex = 0;  // the page of levelsPanel on show
  int panelIndex = 0;  // where the store returns: 0 none, 1 main, 2 garage, 3 mode, 4 levels
  int cointype = 0;    // the store offer whose video was asked for last

  // Small steps shared by the panels; each throws on a missing reference.
  void click();
  void openLink(const std::string& url);
  void showCoins(int balance);
  void chooseSteering(const SteeringMode& mode, bool isSound);
  static int adTarget(int car);      // carAdTargets[car]; throws outside the table
  void payAdCoinsReward(int offer);  // givingAdCoinsReward's writes and displays
  void showSavedStore(int offer);    // the store's displays as saved, after a failed save
};

}  // namespace game
