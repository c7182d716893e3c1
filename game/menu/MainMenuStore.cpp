#include "game/menu/MainMenu.h"

namespace game {

void MainMenu::openStorePanel() {}
void MainMenu::closeStorePanel() {}
void MainMenu::checkCoinAdsStatus() {}
void MainMenu::unlockCarsByAds() {}
void MainMenu::getCoinsByAds(int) {}
void MainMenu::callAdsMAnagerReward() {}
void MainMenu::unlockallcarsbyad() {}
void MainMenu::rewardUnlockCars() {}
void MainMenu::rewardUnlockLevels() {}
void MainMenu::givingAdCoinsReward() {}
void MainMenu::rewardedAdvideo() {}
void MainMenu::unlockingCarsByAds() {}
void MainMenu::unlockallcardrewarded() {}

}  // namespace game
