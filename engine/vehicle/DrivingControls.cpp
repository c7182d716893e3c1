/*
 * Turns the frame's pointers and tilt into one throttle and one steering value for the attached
 * car. Each frame first shows the widget groups that fit the mode, then zeroes both values, then
 * reads the widgets, so a frame that ends early leaves nothing pressed. Only the wheel carries
 * state from frame to frame: the pointer gripping it, that pointer's last angle and the wheel's
 * own angle, which are cleared whenever another mode is on or no car is driven. A builder at the
 * end assembles a default widget tree and fills in the references.
 */
#include "engine/vehicle/DrivingControls.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Wrap.h"
#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarAudio.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleSettings.h"

namespace engine {

TAXI_DESCRIBE(DrivingControls) {
  d.field("pedals", &DrivingControls::pedals);
  d.field("buttons", &DrivingControls::buttons);
  d.field("tiltGroup", &DrivingControls::tiltGroup);
  d.field("wheelGroup", &DrivingControls::wheelGroup);
  d.field("gasPedal", &DrivingControls::gasPedal);
  d.field("brakePedal", &DrivingControls::brakePedal);
  d.field("leftButton", &DrivingControls::leftButton);
  d.field("rightButton", &DrivingControls::rightButton);
  d.field("wheel", &DrivingControls::wheel);
  d.field("wheelLock", &DrivingControls::wheelLock);
  d.field("wheelReturnSpeed", &DrivingControls::wheelReturnSpeed);
  d.field("tiltRange", &DrivingControls::tiltRange);
  d.field("tiltDeadZone", &DrivingControls::tiltDeadZone);
  // This is VehicleSettings' own static, one value shared by every set of controls, not a member
  // of this one.
  d.staticField("mobileControllerMode", &VehicleSettings::mobileControllerMode);
  d.op("horn", &DrivingControls::horn);
}

namespace {

// A MissingReference from the engine's input becomes null here, so callers carry on with nothing
// held instead of failing the frame.
Input* inputOf(const Engine& e) {
  try {
    return &e.input();
  } catch (const MissingReference&) {
    return nullptr;
  }
}

// Degrees of the point round the centre, in window pixels (y down, so clockwise grows).
float angleAround(glm::vec2 centre, glm::vec2 p) {
  return glm::degrees(std::atan2(p.y - centre.y, p.x - centre.x));
}

void show(const Ref<SceneObject>& r, bool on) {
  if (SceneObject* o = r.live(); o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

bool DrivingControls::driven() const {
  const CarController* car = car_.live();
  return car && car->activeAndEnabled();
}

void DrivingControls::attach(CarController& car) { car_ = car.ref<CarController>(); }

// Only the car now attached can detach itself. If a new car attached before the old one let go,
// the late detach leaves the new one in place.
void DrivingControls::detach(CarController& car) {
  if (car_.raw() == &car) car_.reset();
}

// With the default range of 30 and dead zone of 4 degrees, a roll of 17 gives (17 - 4) / (30 - 4)
// = 0.5, and -30 gives -1. Counting from the dead zone's edge makes steering start from 0 there
// rather than jump. A vector too short to have a direction steers nothing.
float DrivingControls::tiltSteer(const glm::vec3& gravity) const {
  const float g = glm::length(gravity);
  if (g < 1e-4f) return 0.f;
  // Roll: turning the phone like a wheel moves gravity along the screen's x axis, however far
  // the phone leans back.
  const float roll = glm::degrees(std::asin(std::clamp(gravity.x / g, -1.f, 1.f)));
  const float beyond = std::abs(roll) - tiltDeadZone;
  if (beyond <= 0.f) return 0.f;
  // The floor keeps the division below valid when the range is no larger than the dead zone;
  // steering then goes to full lock almost at once.
  const float span = std::max(tiltRange - tiltDeadZone, 1e-3f);
  return std::copysign(std::min(beyond / span, 1.f), roll);
}

// Any pointer that is down inside the rectangle counts, wherever it first went down, so a finger
// may slide from one pedal to the other. A widget that is gone, hidden or without a rectangle is
// not held.
bool DrivingControls::held(const Ref<SceneObject>& widget, WidgetRect& cache, const Input* touch) {
  if (!touch) return false;
  SceneObject* w = widget.live();
  if (!w || !w->activeInHierarchy()) return false;
  const auto rect = cache.get(*w, touch->screenSize);
  if (!rect) return false;
  for (const Pointer& p : touch->pointers())
    if (p.down && rect->contains(p.position)) return true;
  return false;
}

void DrivingControls::turnWheel(float dt) {
  const Input* in = inputOf(object().engine());
  SceneObject* w = wheel.live();
  std::optional<Rect> rect;
  if (in && w && w->activeInHierarchy()) rect = wheelRect_.get(*w, in->screenSize);
  const Pointer* finger = nullptr;
  if (in && rect) {
    // The gripping pointer is looked up by id, not position, so it keeps the wheel even after it
    // strays outside the rectangle.
    for (const Pointer& p : in->pointers())
      if (p.id == grip_ && p.down) finger = &p;
    // A finger that comes down on the wheel takes it; one sliding onto it does not.
    if (!finger)
      for (const Pointer& p : in->pointers())
        if (p.down && p.pressedThisFrame && rect->contains(p.position)) {
          finger = &p;
          // Starting from the finger's own angle makes the first sweep zero, so the wheel does not
          // jump to meet the finger.
          gripAngle_ = angleAround(rect->center(), p.position);
          break;
        }
  }
  if (finger) {
    grip_ = finger->id;
    const float a = angleAround(rect->center(), finger->position);
    // The angle round the centre jumps by 360 at its left side: a move from 179 to -179 is 2
    // degrees, not -358, hence the wrap. Past the lock the wheel stays put while gripAngle_ still
    // follows the finger, so turning back takes effect at once.
    wheelAngle_ = std::clamp(wheelAngle_ + wrapDegrees(a - gripAngle_), -wheelLock, wheelLock);
    gripAngle_ = a;
  } else {
    grip_ = -1;
    // The step is capped at what is left, so the wheel stops at 0 without swinging past it: at 480
    // degrees a second and a 1/60 s frame it moves 8 degrees, but from 5 it moves only 5.
    const float back = wheelReturnSpeed * dt;
    wheelAngle_ -= std::clamp(wheelAngle_, -back, back);
  }
  // The picture turns with the finger: the wheel's angle grows clockwise, as a positive z turn
  // of a widget is drawn (the screen's y runs down).
  if (w) w->transform().setLocalRotation(Transform::fromEuler({0, 0, wheelAngle_}));
}

void DrivingControls::showGroups(bool on, int mode) {
  show(pedals, on);
  show(buttons, on && mode == VehicleSettings::buttons);
  show(tiltGroup, on && mode == VehicleSettings::tilt);
  show(wheelGroup, on && mode == VehicleSettings::wheel);
}

void DrivingControls::onFrame() {
  const int mode = VehicleSettings::mobileControllerMode;
  const bool on = driven();
  // This comes before the widgets are read because held() and turnWheel() ignore inactive ones; a
  // group switched on now can be used in this same frame.
  showGroups(on, mode);
  throttle_ = steer_ = 0.f;
  // Real time: the wheel springs back at the same pace whatever the game's speed.
  const float dt = static_cast<float>(object().engine().time().unscaledDeltaTime);
  if (!on || mode != VehicleSettings::wheel) {
    grip_ = -1;
    wheelAngle_ = 0.f;
    if (SceneObject* w = wheel.live())
      w->transform().setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  }
  if (!on) return;
  const Input* in = inputOf(object().engine());
  // No finger down, nothing held: no widget's place on screen is asked for.
  const Input* touch = in && std::any_of(in->pointers().begin(), in->pointers().end(),
                                         [](const Pointer& p) { return p.down; })
                           ? in
                           : nullptr;
  // Both pedals down cancel out to 0.
  throttle_ = (held(gasPedal, gasRect_, touch) ? 1.f : 0.f) -
              (held(brakePedal, brakeRect_, touch) ? 1.f : 0.f);
  switch (mode) {
    case VehicleSettings::buttons:
      steer_ = (held(rightButton, rightRect_, touch) ? 1.f : 0.f) -
               (held(leftButton, leftRect_, touch) ? 1.f : 0.f);
      break;
    // Tilt reads the input itself rather than `touch`, since it has to steer with no finger on the
    // screen.
    case VehicleSettings::tilt:
      if (in) steer_ = tiltSteer(in->tilt);
      break;
    case VehicleSettings::wheel:
      // This runs with no finger down too, as that is when the wheel springs back.
      turnWheel(dt);
      steer_ = wheelLock > 0.f ? std::clamp(wheelAngle_ / wheelLock, -1.f, 1.f) : 0.f;
      break;
    default:
      break;
  }
}

void DrivingControls::horn() {
  if (CarController* car = CarController::active())
    if (CarAudio* audio = car->object().getComponent<CarAudio>()) audio->horn();
}

// Without this the last throttle and steering would stay readable while no frame updates them. The
// attached car is kept, so driving resumes when the controls are enabled again.
void DrivingControls::onDisable() {
  throttle_ = steer_ = 0.f;
  grip_ = -1;
  wheelAngle_ = 0.f;
}

// ---------------------------------------------------------------- the ready-made set

namespace {

SceneObject& widget(Engine& e, SceneObject& parent, const char* name, glm::vec2 anchor,
                    glm::vec2 min, glm::vec2 max, Color color) {
  auto& o = e.createObject(name, &parent);
  auto& r = o.addComponent<UIRect>();
  // Both anchors on one point give the widget a fixed size, with the offsets measured from that
  // point, y down. Gas, from (-170, -280) to (-40, -40) off the bottom right corner, is 130 wide
  // and 240 high.
  r.anchorMin = r.anchorMax = anchor;
  r.offsetMin = min;
  r.offsetMax = max;
  o.addComponent<Image>().color = color;
  return o;
}

}  // namespace

DrivingControls& DrivingControls::build(Engine& e, SceneObject* parent) {
  auto& root = e.createObject("DrivingControls", parent);
  root.addComponent<Canvas>();
  auto& c = root.addComponent<DrivingControls>();
  const glm::vec2 bottomLeft{0.f, 1.f}, bottomRight{1.f, 1.f};
  auto group = [&](const char* name) -> SceneObject& {
    auto& g = e.createObject(name, &root);
    // Groups start hidden, and onFrame shows those that fit once a car is driven. The buttons,
    // wheel and hint can therefore share the bottom left corner.
    g.setActive(false);
    return g;
  };
  auto& pedals = group("Pedals");
  auto& gas = widget(e, pedals, "Gas", bottomRight, {-170.f, -280.f}, {-40.f, -40.f},
                     {0.3f, 0.8f, 0.3f, 0.8f});
  auto& brake = widget(e, pedals, "Brake", bottomRight, {-330.f, -200.f}, {-200.f, -40.f},
                       {0.85f, 0.25f, 0.2f, 0.8f});
  auto& buttons = group("Buttons");
  auto& left =
      widget(e, buttons, "Left", bottomLeft, {40.f, -200.f}, {200.f, -40.f}, {1.f, 1.f, 1.f, 0.6f});
  auto& right = widget(e, buttons, "Right", bottomLeft, {230.f, -200.f}, {390.f, -40.f},
                       {1.f, 1.f, 1.f, 0.6f});
  auto& wheelGroup = group("Wheel");
  auto& wheel = widget(e, wheelGroup, "SteeringWheel", bottomLeft, {40.f, -340.f}, {340.f, -40.f},
                       {1.f, 1.f, 1.f, 0.7f});
  auto& tilt = group("Tilt");
  auto& hint = widget(e, tilt, "TiltHint", bottomLeft, {40.f, -100.f}, {400.f, -40.f},
                      {0.f, 0.f, 0.f, 0.35f});
  auto& label = hint.addComponent<TextLabel>();
  label.text = "Tilt to steer";
  label.size = 28.f;
  c.pedals = pedals.ref();
  c.buttons = buttons.ref();
  c.wheelGroup = wheelGroup.ref();
  c.tiltGroup = tilt.ref();
  c.gasPedal = gas.ref();
  c.brakePedal = brake.ref();
  c.leftButton = left.ref();
  c.rightButton = right.ref();
  c.wheel = wheel.ref();
  return c;
}

}  // namespace engine
