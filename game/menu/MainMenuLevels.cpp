#include "game/menu/MainMenu.h"

namespace game {

void MainMenu::openLevelSelectionPanel() {}
void MainMenu::closeLevelSelectionPanel() {}
void MainMenu::closeModePanel() {}
void MainMenu::levelOpen(int) {}
void MainMenu::showCurrentLevelPanel() {}
void MainMenu::callLoadingPanel() {}
void MainMenu::loadGamePlay() {}
void MainMenu::unlockLevel() {}

}  // namespace game
