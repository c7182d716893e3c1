#include "game/menu/MainMenu.h"

namespace game {

void MainMenu::openGaragePanel() {}
void MainMenu::closeGarage() {}
void MainMenu::NextCar() {}
void MainMenu::previousCar() {}
void MainMenu::purchaseCar() {}
void MainMenu::selectCar() {}
void MainMenu::showCar() {}
void MainMenu::checkCarStats() {}
void MainMenu::checkCarAdsStatus() {}

}  // namespace game
