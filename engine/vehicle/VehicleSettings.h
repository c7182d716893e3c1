// VehicleSettings: the driving package's one run-wide setting.
//
// The settings panel writes the mobile controller mode; the on-screen driving controls read it
// every frame, so a change shows at once and lasts for the rest of the run (across scenes).
#pragma once

namespace engine {

struct VehicleSettings {
  enum Mode { buttons = 0, tilt = 1, wheel = 2 };
  // 0 on-screen pedals and left/right buttons, 1 tilt of the device, 2 on-screen steering wheel.
  static inline int mobileControllerMode = buttons;
};

}  // namespace engine
