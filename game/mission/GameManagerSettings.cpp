// The level's copy of the sound and steering settings panel (game/core/SettingsPanel.h holds
// what it shares with the menu's). Here the saved settings are shown each time the panel opens,
// the open panel holds the level (the countdown waits, the car is frozen), and the sound switches
// write "sound" before they click.
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/core/SavedKeys.h"
#include "game/mission/GameManager.h"

namespace game {

using engine::guard;

void GameManager::initializeSettings() {
  guard([&] {
    initializeSettingsPanel(*this, state(),
                            [&](const SteeringMode& m) { chooseSteering(m, /*isSound=*/false); });
  });
}

// No catch-all of its own: a failure ends it at that step and the steps before stay done (the
// engine drops what escapes a button).
void GameManager::openSettingPanel() {
  settingPanel->setActive(true);
  initializeSettings();
  isPause = true;
  stopPlayer();
}

// Clears the hold whatever set it: a pause panel left open behind this one loses its hold too.
void GameManager::closeSettingPanel() {
  guard([&] {
    settingPanel->setActive(false);
    click();
    isPause = false;
    startPlayer();
  });
}

// The write comes before the click, so switching sound on is heard and switching it off is
// silent: the click only plays while "sound" reads 1.
void GameManager::soundOn() {
  guard([&] {
    saved::sound.set(state(), 1);
    click();
    showSoundSwitch(*this, object().engine().audio(), true);
  });
}

void GameManager::soundOff() {
  guard([&] {
    saved::sound.set(state(), 0);
    click();
    showSoundSwitch(*this, object().engine().audio(), false);
  });
}

void GameManager::buttonControl(bool isSound) { chooseSteering(kButtonsMode, isSound); }
void GameManager::steerinControl(bool isSound) { chooseSteering(kWheelMode, isSound); }
void GameManager::tiltControl(bool isSound) { chooseSteering(kTiltMode, isSound); }

void GameManager::chooseSteering(const SteeringMode& m, bool isSound) {
  guard([&] {
    if (isSound) click();
    // setControl has its own guard: a missing mark or picture still lets the mode change.
    setControl(m.steering, m.button, m.tilt, m.control);
    engine::VehicleSettings::mobileControllerMode = m.packageMode;
  });
}

void GameManager::setControl(bool steering, bool button, bool tilt, int index) {
  guard([&] { applySteeringMarks(*this, state(), steering, button, tilt, index); });
}

}  // namespace game
