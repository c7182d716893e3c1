// The menu's copy of the sound and steering settings panel. The level scene has the same panel
// (game/core/SettingsPanel.h holds what the two share); here the saved settings are shown once,
// 0.1 s after the menu starts, and the sound switches click before they write "sound".
#include "engine/core/Engine.h"
#include "engine/store/SavedState.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/core/SavedKeys.h"
#include "game/menu/MainMenu.h"

namespace game {

using engine::guard;

void MainMenu::initializeSettings() {
  guard([&] {
    initializeSettingsPanel(*this, state(),
                            [&](const SteeringMode& m) { chooseSteering(m, /*isSound=*/false); });
  });
}

void MainMenu::openSettingPanel() {
  guard([&] {
    settingPanel->setActive(true);
    click();
  });
}

void MainMenu::closeSettingPanel() {
  guard([&] {
    click();
    settingPanel->setActive(false);
  });
}

// The click comes before the write, so switching sound on is silent and switching it off is
// heard: the click only plays while "sound" reads 1.
void MainMenu::soundOn() {
  guard([&] {
    click();
    saved::sound.set(state(), 1);
    showSoundSwitch(*this, object().engine().audio(), true);
  });
}

void MainMenu::soundOff() {
  guard([&] {
    click();
    saved::sound.set(state(), 0);
    showSoundSwitch(*this, object().engine().audio(), false);
  });
}

void MainMenu::buttonControl(bool isSound) { chooseSteering(kButtonsMode, isSound); }
void MainMenu::steerinControl(bool isSound) { chooseSteering(kWheelMode, isSound); }
void MainMenu::tiltControl(bool isSound) { chooseSteering(kTiltMode, isSound); }

void MainMenu::chooseSteering(const SteeringMode& m, bool isSound) {
  guard([&] {
    if (isSound) click();
    // setControl has its own guard: a missing mark or picture still lets the mode change.
    setControl(m.steering, m.button, m.tilt, m.control);
    engine::VehicleSettings::mobileControllerMode = m.packageMode;
  });
}

void MainMenu::setControl(bool steering, bool button, bool tilt, int index) {
  guard([&] { applySteeringMarks(*this, state(), steering, button, tilt, index); });
}

}  // namespace game
