// The mode and level selection, the lock rule that turns the saved progress into playable level
// buttons, and the loading of the chosen level.
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "game/core/SavedKeys.h"
#include "game/menu/MainMenu.h"

namespace game {

using engine::guard;

// The level selection always opens on its first page.
void MainMenu::openLevelSelectionPanel() {
  guard([&] {
    click();
    levelSelectionPanel->setActive(true);
    modeSelectionPanel->setActive(false);
    levelIndex = 0;
    showCurrentLevelPanel();
  });
}

void MainMenu::showCurrentLevelPanel() {
  guard([&] {
    for (auto& page : levelsPanel) page->setActive(false);
    levelsPanel[levelIndex]->setActive(true);
  });
}

void MainMenu::closeLevelSelectionPanel() {
  guard([&] {
    click();
    levelSelectionPanel->setActive(false);
    modeSelectionPanel->setActive(true);
  });
}

void MainMenu::closeModePanel() {
  guard([&] {
    click();
    garagePanel->setActive(true);
    modeSelectionPanel->setActive(false);
    camera->setActive(true);
  });
}

// Not checked against the progress: only buttons the lock rule has shown can call it.
void MainMenu::levelOpen(int levelNumber) {
  guard([&] {
    click();
    saved::level.set(state(), levelNumber);
    callLoadingPanel();
  });
}

// Nothing cancels the load once the loading panel is up.
void MainMenu::callLoadingPanel() {
  guard([&] {
    loadingPanel->setActive(true);
    schedule(&MainMenu::loadGamePlay, 5.0);
  });
}

void MainMenu::loadGamePlay() {
  guard([&] { object().engine().loadSceneInBackground("GamePlay"); });
}

// Levels 1 to "Levels" + 1 are playable. Mind the names: lockedLevel[i] is the playable button
// of slot i and unlockedLevel[i] its locked look. Slot 0 is playable in the scene and never
// touched; the rule only ever unlocks. A progress at or past the last slot unlocks them all and
// then ends at the end of the lists.
void MainMenu::unlockLevel() {
  guard([&] {
    const int n = saved::Levels.get(state());
    for (int i = 1; i <= n; ++i) {
      unlockedLevel[i]->setActive(false);
      lockedLevel[i]->setActive(true);
    }
  });
}

}  // namespace game
