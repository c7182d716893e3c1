// DrivingControls: the on-screen driving controls of the phone, and the tilt steering.
//
// It sits on the controls panel (a UI object below a Canvas) and holds its widgets by reference:
// gas and brake pedals shown in every mode, left/right buttons for mode 0, a steering wheel for
// mode 2, and a group for mode 1 (tilt: a hint, say). Every frame it switches on the groups of the
// run-wide mobile controller mode (VehicleSettings) while a car is driven, and all of them off
// while none is, and reads the pointers against the widgets' rectangles (engine/ui/Layout.h):
//   - a pedal or a button is held while any finger (or the mouse) is down on it;
//   - the wheel is taken by a finger that goes down on it, turns by the angle that finger sweeps
//     round the wheel's centre (clockwise: right) up to `wheelLock`, and springs back to the
//     centre at `wheelReturnSpeed` once let go;
//   - tilt steers by the device's roll: nothing inside the dead zone, full lock at `tiltRange`.
// The car (CarController) reads throttle() and steer() before each fixed step. Drawing is the
// renderer's: the widgets carry UIRect and Image components like any other UI.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Script.h"
#include "engine/ui/Layout.h"

namespace engine {

class CarController;
class Engine;
class Input;

class DrivingControls : public Script {
  TAXI_COMPONENT(DrivingControls)

 public:
  // Groups switched on per mode while a car is driven.
  Ref<SceneObject> pedals;      // every mode
  Ref<SceneObject> buttons;     // mode 0
  Ref<SceneObject> tiltGroup;   // mode 1
  Ref<SceneObject> wheelGroup;  // mode 2
  // The widgets that take pointers.
  Ref<SceneObject> gasPedal, brakePedal, leftButton, rightButton, wheel;
  float wheelLock = 200.f;         // degrees the wheel turns for full steering
  float wheelReturnSpeed = 480.f;  // degrees a second back to the centre when let go
  float tiltRange = 30.f;          // degrees of roll for full steering
  float tiltDeadZone = 4.f;        // degrees of roll that steer nothing

  // Valid after this frame's onFrame: -1..1 each. Throttle is gas minus brake pedal.
  float throttle() const { return throttle_; }
  float steer() const { return steer_; }
  float wheelAngle() const { return wheelAngle_; }  // degrees, positive clockwise
  bool wheelHeld() const { return grip_ >= 0; }
  bool driven() const;

  // A car that starts or stops being driven with these controls.
  // The HUD's horn button: the horn of the car being driven, when it has a CarAudio.
  void horn();

  void attach(CarController& car);
  void detach(CarController& car);

  // Tilt (Input::tilt, in g) as steering, -1..1, by this component's range and dead zone.
  float tiltSteer(const glm::vec3& gravity) const;

  void onFrame() override;
  void onDisable() override;

  // A ready-made set of controls: a canvas with the pedals at the bottom right, the buttons and
  // the wheel at the bottom left and a tilt hint, below `parent` (or at the top of the scene).
  static DrivingControls& build(Engine& engine, SceneObject* parent = nullptr);

 private:
  void showGroups(bool driven, int mode);
  // `touch`: the input while some finger is down, else null (nothing can be held).
  bool held(const Ref<SceneObject>& widget, WidgetRect& rect, const Input* touch);
  void turnWheel(float dt);

  Ref<CarController> car_;
  float throttle_ = 0.f, steer_ = 0.f;
  float wheelAngle_ = 0.f;
  int grip_ = -1;  // the pointer holding the wheel, -1 when none
  float gripAngle_ = 0.f;
  // The widgets' rectangles, asked for every frame while a car is driven.
  WidgetRect gasRect_, brakeRect_, leftRect_, rightRect_, wheelRect_;
};

}  // namespace engine
