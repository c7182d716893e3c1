#include "game/menu/MainMenu.h"

namespace game {

void MainMenu::initializeSettings() {}
void MainMenu::openSettingPanel() {}
void MainMenu::closeSettingPanel() {}
void MainMenu::soundOn() {}
void MainMenu::soundOff() {}
void MainMenu::buttonControl(bool) {}
void MainMenu::steerinControl(bool) {}
void MainMenu::tiltControl(bool) {}
void MainMenu::setControl(bool, bool, bool, int) {}

}  // namespace game
