/*
 * Records the car's pose at scene start for later resets, and writes the chosen steering mode to a
 * static setting, refreshing the label after each accepted change.
 */
#include "game/playground/playgroundPanel.h"

#include "engine/core/Describe.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleSettings.h"

namespace game {

using engine::guard;

TAXI_DESCRIBE(playgroundPanel) {
  d.field("car", &playgroundPanel::car);
  d.field("modeLabel", &playgroundPanel::modeLabel);
  d.op("setMode", &playgroundPanel::setMode);
  d.op("resetCar", &playgroundPanel::resetCar);
}

void playgroundPanel::onSceneStart() {
  guard([&] {
    start_ = car->transform().position();
    // Only the turn about the vertical axis is kept; a reset passes no pitch or roll.
    startYaw_ = car->transform().eulerAngles().y;
  });
  showMode();
}

void playgroundPanel::setMode(int mode) {
  // Other values are dropped, leaving both the setting and the label unchanged.
  if (mode < 0 || mode > 2) return;
  engine::VehicleSettings::mobileControllerMode = mode;
  showMode();
}

void playgroundPanel::resetCar() {
  guard([&] { car->getComponent<engine::CarController>()->teleport(start_, startYaw_); });
}

void playgroundPanel::showMode() {
  static const char* kNames[] = {"on-screen buttons", "tilt (J/L on a keyboard)",
                                 "on-screen steering wheel"};
  guard([&] {
    const int mode = engine::VehicleSettings::mobileControllerMode;
    // The setting can hold a value that did not come through setMode, so it is checked again: 3
    // would read past the three names and shows the first instead.
    modeLabel->text = std::string("Steering: ") + kNames[mode < 0 || mode > 2 ? 0 : mode] +
                      "  -  W/A/S/D or the arrows always drive";
  });
}

}  // namespace game
