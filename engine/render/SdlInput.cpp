/*
 * Sorts each SDL event by kind, writes keys, pointers, controller axes and tilt into the shared
 * Input, and hands back as a WindowRequest whatever concerns the window itself. Positions are
 * turned into drawable pixels on the way, so setScreen() has to follow every size change. State
 * that spans events (which finger holds which pointer number, the last axis values, the emulated
 * angles) lives in the object. update() runs after a pump's events because it reads the key state
 * they left, and it gives way once a real accelerometer has reported.
 */
#include "engine/render/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine {

// The letter, digit and function key ranges are looked up by offset, which relies on SDL numbering
// each range without gaps. Keys that come in pairs, such as left and right Shift, share one name.
// Null tells key() to leave Input alone.
const char* SdlInput::keyName(SDL_Scancode code) {
  static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                        "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                        "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  static const char* const functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                          "F7", "F8", "F9", "F10", "F11", "F12"};
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return letters[code - SDL_SCANCODE_A];
  // SDL places 0 after 9, so the 0 key is offset 9, the last entry of the table.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return digits[code - SDL_SCANCODE_1];
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return functions[code - SDL_SCANCODE_F1];
  switch (code) {
    case SDL_SCANCODE_UP:
      return "Up";
    case SDL_SCANCODE_DOWN:
      return "Down";
    case SDL_SCANCODE_LEFT:
      return "Left";
    case SDL_SCANCODE_RIGHT:
      return "Right";
    case SDL_SCANCODE_SPACE:
      return "Space";
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      return "Escape";  // a phone's back button is the game's Escape
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return "Return";
    case SDL_SCANCODE_TAB:
      return "Tab";
    case SDL_SCANCODE_BACKSPACE:
      return "Backspace";
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return "Shift";
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return "Ctrl";
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return "Alt";
    default:
      return nullptr;
  }
}

void SdlInput::setScreen(glm::vec2 windowSize, glm::vec2 drawableSize) {
  drawable_ = drawableSize;
  // A 1280 wide window with a 2560 wide drawable gives a scale of 2, so a mouse x of 100 becomes
  // 200. A zero size falls back to 1 rather than dividing by zero.
  scale_ = {windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.f,
            windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.f};
  input_.screenSize = drawableSize;
}

int SdlInput::fingerPointer(SDL_FingerID finger, bool create) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  // -2 marks an unknown finger; -1 is taken by the mouse.
  if (!create) return -2;
  int id = 0;
  // Tries numbers from 0 up until no held finger has it. With fingers 0 and 1 down, lifting 0
  // makes the next touch 0 again while the other stays 1.
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; }))
    ++id;
  fingers_[finger] = id;
  return id;
}

// Recomputes steering and pedals from the stored axes, so it must run after any change to axes_.
void SdlInput::controllerChanged() {
  auto deadZone = [](float v) {
    const float a = std::abs(v);
    if (a < kStickDeadZone) return 0.f;
    // Rescales what lies beyond the dead zone so that steering starts from 0 instead of jumping to
    // 0.12, and still reaches 1: a stick at 0.56 gives 0.44 / 0.88 = 0.5. The sign is put back
    // last.
    return std::copysign((a - kStickDeadZone) / (1.f - kStickDeadZone), v);
  };
  input_.controllerSteer = deadZone(axes_[SDL_CONTROLLER_AXIS_LEFTX]);
  input_.controllerThrottle = std::clamp(axes_[SDL_CONTROLLER_AXIS_TRIGGERRIGHT], 0.f, 1.f);
  input_.controllerBrake = std::clamp(axes_[SDL_CONTROLLER_AXIS_TRIGGERLEFT], 0.f, 1.f);
}

WindowRequest SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      return WindowRequest::quit;
    case SDL_WINDOWEVENT:
      return windowRequest(e.window);
    // A phone sending the game to the background is a loss of focus, as on the desktop.
    case SDL_APP_WILLENTERBACKGROUND:
      return WindowRequest::focusLost;
    case SDL_APP_DIDENTERFOREGROUND:
      return WindowRequest::focusGained;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return key(e.key, e.type == SDL_KEYDOWN);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      mouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        input_.pointerMove(
            -1, toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(e.tfinger, e.type);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
        // SDL's axis values run from -32768 to 32767, so the lowest would land just under -1
        // without the clamp.
        axes_[e.caxis.axis] = std::clamp(static_cast<float>(e.caxis.value) / 32767.f, -1.f, 1.f);
        controllerChanged();
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // An unplugged controller sends no more motion to recentre its axes; without this the last
      // steering and throttle would stay on.
      std::fill(std::begin(axes_), std::end(axes_), 0.f);
      controllerChanged();
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Buttons enter Input under keyboard names, so code that reads keys works with a controller
      // unchanged.
      if (const char* name = controllerKeyName(e.cbutton.button))
        input_.setKey(name, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_SENSORUPDATE:
      sensor(e.sensor);
      break;
    default:
      break;
  }
  return WindowRequest::none;
}

WindowRequest SdlInput::windowRequest(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return WindowRequest::focusLost;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return WindowRequest::focusGained;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      return WindowRequest::resized;
    case SDL_WINDOWEVENT_CLOSE:
      return WindowRequest::quit;
    default:
      return WindowRequest::none;
  }
}

WindowRequest SdlInput::key(const SDL_KeyboardEvent& e, bool down) {
  const SDL_Scancode code = e.keysym.scancode;
  if (const char* name = keyName(code)) {
    // Auto-repeat is dropped so that a held key counts as one press; releases pass through.
    if (!(down && e.repeat)) input_.setKey(name, down);
  }
  // Tested apart from the naming above, so F11 and Alt+Return reach Input as keys too. Ignoring
  // repeats keeps a held key from flipping the window back and forth.
  if (down && !e.repeat &&
      (code == SDL_SCANCODE_F11 ||
       ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) &&
        (e.keysym.mod & KMOD_ALT))))
    return WindowRequest::toggleFullscreen;
  return WindowRequest::none;
}

void SdlInput::mouseButton(const SDL_MouseButtonEvent& e, bool down) {
  // Touches also arrive as made-up mouse events; the finger events already carry them.
  if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT) return;
  const glm::vec2 p = toPixels(static_cast<float>(e.x), static_cast<float>(e.y));
  if (down)
    input_.pointerDown(-1, p);
  else
    input_.pointerUp(-1, p);
}

void SdlInput::finger(const SDL_TouchFingerEvent& e, uint32_t type) {
  // Finger positions are fractions of the window.
  const glm::vec2 p(e.x * drawable_.x, e.y * drawable_.y);
  // Only a touch going down may claim a number. Motion or release of a finger that was not seen
  // going down gets -2 and is dropped.
  const int id = fingerPointer(e.fingerId, type == SDL_FINGERDOWN);
  if (id < 0) return;
  if (type == SDL_FINGERDOWN) {
    input_.pointerDown(id, p);
  } else if (type == SDL_FINGERMOTION) {
    input_.pointerMove(id, p);
  } else {
    input_.pointerUp(id, p);
    // Frees the number only after pointerUp() has used it, for the next touch to take.
    fingers_.erase(e.fingerId);
  }
}

const char* SdlInput::controllerKeyName(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "Down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "Right";
    case SDL_CONTROLLER_BUTTON_A:
      return "Return";
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
      return "Escape";
    default:
      return nullptr;
  }
}

void SdlInput::sensor(const SDL_SensorEvent& e) {
  // Readings count only from sensors registered with addAccelerometer(); other kinds would be
  // misread as gravity.
  if (!accelerometers_.count(e.which)) return;
  // The sensor reads the push that holds the device up; gravity is its opposite, in g.
  const float g = SDL_STANDARD_GRAVITY;
  // Lying flat, face up, a device reads about +9.8 on z, which becomes (0, 0, -1), the same as
  // level in update().
  input_.tilt = glm::vec3(-e.data[0], -e.data[1], -e.data[2]) / g;
  haveAccelerometer_ = true;
}

void SdlInput::update(double realSeconds) {
  if (haveAccelerometer_) return;
  // A negative time would make the decay below grow the angle, so it counts as zero.
  const float dt = static_cast<float>(std::max(realSeconds, 0.0));
  auto ease = [&](float& angle, const char* negative, const char* positive) {
    // Holding both keys of a pair cancels out to 0 and levels the device as if neither were held.
    const int want = (input_.key(positive) ? 1 : 0) - (input_.key(negative) ? 1 : 0);
    if (want != 0) {
      const float target = static_cast<float>(want) * kMaxTiltDegrees;
      const float step = kTiltRate * dt;
      // Lands exactly on the target when it is within one step, so the angle cannot overshoot and
      // jitter around it. From level, 35 degrees at 140 per second takes a quarter of a second.
      angle =
          std::abs(target - angle) <= step ? target : angle + std::copysign(step, target - angle);
    } else {
      // Exponential decay gives the same curve at any frame rate: after 0.12 s about 37% is left,
      // so 35 degrees falls to about 13. It would never quite reach zero, hence the cut-off next.
      angle *= std::exp(-dt / kLevelTime);
      if (std::abs(angle) < 0.05f) angle = 0.f;
    }
  };
  ease(roll_, "J", "L");
  ease(pitch_, "K", "I");
  const float r = glm::radians(roll_), p = glm::radians(pitch_);
  // Rolling the right edge down lets gravity pull towards it (+x); tipping the top edge down
  // pulls towards the top (+y). Level: straight out of the back of the screen.
  input_.tilt = glm::normalize(glm::vec3(std::sin(r), std::sin(p), -std::cos(r) * std::cos(p)));
}

}  // namespace engine
