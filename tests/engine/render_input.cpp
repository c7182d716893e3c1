// Turning SDL's events into engine::Input: key names, mouse and fingers as pointers in pixels,
// the game controller, the accelerometer and the desktop's emulated tilt, and what an event asks
// of the window (quit, focus, fullscreen). Events are made up here; no window is opened.
#include <gtest/gtest.h>

#include "engine/render/SdlInput.h"

namespace {

using engine::SdlInput;
using engine::WindowRequest;

// Hand-made SDL events go through SdlInput::handle, and the tests then read the engine::Input that
// the SdlInput was built on. The helpers zero the whole SDL_Event and fill only the union member
// that belongs to its type. The Translate fixture sets the screen size first, because pointer
// positions are checked in pixels. Per-frame flags such as keyPressed last until
// input.beginFrame(), so a test calls it between steps that must count as separate frames.
// Emulated tilt also needs sdl.update(dt), which advances it by the given seconds.
SDL_Event key(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  // Motion and button events are separate members of the SDL_Event union, and only a button event
  // says which button it is about.
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
  }
  return e;
}

// x and y are fractions of the window from 0 to 1, the way SDL reports touches, while the mouse
// comes in window points. The id is SDL's own and need not be small or consecutive.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

struct Translate : ::testing::Test {
  // A high-density screen: the window is 640 x 360 points, 1280 x 720 pixels.
  Translate() { sdl.setScreen({640, 360}, {1280, 720}); }
  // Null when no pointer has this id, so tests ASSERT the result before they read through it. They
  // look the pointer up again after each event instead of keeping its address.
  const engine::Pointer* pointer(int id) const {
    for (auto& p : input.pointers())
      if (p.id == id) return &p;
    return nullptr;
  }
  // Must stay declared before sdl, whose initialiser takes it: members are built in declaration
  // order.
  engine::Input input;
  SdlInput sdl{input};
};

TEST_F(Translate, KeysGetOurNamesByTheirPlaceOnTheKeyboard) {
  struct Case {
    SDL_Scancode code;
    const char* name;
  };
  // Different keys may share a name: Back acts as Escape, keypad Enter as Return. The cases also
  // share one Input, so each must release its key, or the second Escape would begin with the key
  // already held.
  for (const Case& c :
       {Case{SDL_SCANCODE_W, "W"}, Case{SDL_SCANCODE_A, "A"}, Case{SDL_SCANCODE_UP, "Up"},
        Case{SDL_SCANCODE_RIGHT, "Right"}, Case{SDL_SCANCODE_SPACE, "Space"},
        Case{SDL_SCANCODE_ESCAPE, "Escape"}, Case{SDL_SCANCODE_AC_BACK, "Escape"},
        Case{SDL_SCANCODE_RETURN, "Return"}, Case{SDL_SCANCODE_KP_ENTER, "Return"},
        Case{SDL_SCANCODE_F11, "F11"}, Case{SDL_SCANCODE_F3, "F3"}, Case{SDL_SCANCODE_0, "0"},
        Case{SDL_SCANCODE_7, "7"}, Case{SDL_SCANCODE_LSHIFT, "Shift"}}) {
    SCOPED_TRACE(c.name);
    input.beginFrame();
    sdl.handle(key(c.code, true));
    EXPECT_TRUE(input.key(c.name));
    EXPECT_TRUE(input.keyPressed(c.name));
    // The new frame ends the press but not the hold, so only a repeat wrongly counted as a press
    // could set keyPressed again.
    input.beginFrame();
    sdl.handle(key(c.code, true, KMOD_NONE, /*repeat=*/true));
    EXPECT_FALSE(input.keyPressed(c.name)) << "a held key's repeats are not new presses";
    sdl.handle(key(c.code, false));
    EXPECT_FALSE(input.key(c.name));
  }
  // A key without a name gives null, so callers must check the result before using it as a string.
  EXPECT_EQ(SdlInput::keyName(SDL_SCANCODE_PRINTSCREEN), nullptr);
}

TEST_F(Translate, WindowRequests) {
  struct Case {
    SDL_Event e;
    WindowRequest want;
    const char* what;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  // Alt is carried in the event's own modifier field; no Alt key event comes first. A repeated F11
  // asks for nothing, or holding the key would keep flipping the window.
  for (const Case& c :
       {Case{quit, WindowRequest::quit, "quit"},
        Case{windowEvent(SDL_WINDOWEVENT_CLOSE), WindowRequest::quit, "close"},
        Case{windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowRequest::focusLost, "focus lost"},
        Case{windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowRequest::focusGained, "gained"},
        Case{background, WindowRequest::focusLost, "sent to the background"},
        Case{windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), WindowRequest::resized, "resized"},
        Case{key(SDL_SCANCODE_F11, true), WindowRequest::toggleFullscreen, "F11"},
        Case{key(SDL_SCANCODE_RETURN, true, KMOD_LALT), WindowRequest::toggleFullscreen,
             "Alt+Enter"},
        Case{key(SDL_SCANCODE_RETURN, true), WindowRequest::none, "Enter alone"},
        Case{key(SDL_SCANCODE_F11, true, KMOD_NONE, true), WindowRequest::none, "F11 repeat"},
        Case{key(SDL_SCANCODE_ESCAPE, true), WindowRequest::none, "Escape is the game's"}})
    EXPECT_EQ(sdl.handle(c.e), c.want) << c.what;
}

TEST_F(Translate, TheMouseIsPointerMinusOneInPixels) {
  sdl.handle(mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
  ASSERT_TRUE(pointer(-1));
  EXPECT_TRUE(pointer(-1)->down);
  // The scale is 1280 / 640 = 2 pixels a point, so (100, 50) becomes (200, 100).
  EXPECT_EQ(pointer(-1)->position, glm::vec2(200, 100));
  sdl.handle(mouse(SDL_MOUSEMOTION, 110, 60));
  EXPECT_EQ(pointer(-1)->position, glm::vec2(220, 120));
  sdl.handle(mouse(SDL_MOUSEBUTTONUP, 120, 70));
  // A released pointer stays listed for the rest of its frame so that the release can be seen. The
  // empty list after the next beginFrame shows that it is then dropped.
  EXPECT_FALSE(pointer(-1)->down);
  EXPECT_TRUE(pointer(-1)->releasedThisFrame);

  // The mouse events SDL makes up from touches are not a second pointer.
  input.beginFrame();
  sdl.handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  EXPECT_TRUE(input.pointers().empty());
}

TEST_F(Translate, FingersArePointersFromZeroInPixels) {
  sdl.handle(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  sdl.handle(finger(SDL_FINGERDOWN, 42, 0.75f, 0.5f));
  ASSERT_TRUE(pointer(0));
  ASSERT_TRUE(pointer(1));
  // Fingers scale by the pixel size directly: 0.25 * 1280 = 320 and 0.5 * 720 = 360.
  EXPECT_EQ(pointer(0)->position, glm::vec2(320, 360));
  EXPECT_EQ(pointer(1)->position, glm::vec2(960, 360));

  sdl.handle(finger(SDL_FINGERMOTION, 42, 0.5f, 0.25f));
  EXPECT_EQ(pointer(1)->position, glm::vec2(640, 180));
  sdl.handle(finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  EXPECT_FALSE(pointer(0)->down);

  // A new finger takes the lowest free number.
  input.beginFrame();
  sdl.handle(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
  ASSERT_TRUE(pointer(0));
  EXPECT_TRUE(pointer(0)->pressedThisFrame);
  // Finger 42 keeps number 1 although 0 was freed and given away again: numbers do not shift while
  // a finger is down.
  EXPECT_TRUE(pointer(1)->down);
  // Motion of a finger that never went down is ignored.
  sdl.handle(finger(SDL_FINGERMOTION, 555, 0.9f, 0.9f));
  EXPECT_EQ(input.pointers().size(), 2u);
}

TEST_F(Translate, ControllerSticksSteerAndTriggersDrive) {
  auto axis = [&](SDL_GameControllerAxis a, Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(a);
    e.caxis.value = v;
    sdl.handle(e);
  };
  // 2000 / 32768 is about 0.06 of the travel, which must fall inside the dead zone and give
  // exactly zero.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 2000);  // resting a thumb on the stick
  EXPECT_EQ(input.controllerSteer, 0.f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_FLOAT_EQ(input.controllerSteer, -1.f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
  // The travel left beyond the dead zone is stretched to the full range, so steering grows from 0
  // at its edge instead of jumping. With a zone of 0.2, half travel would give (0.5 - 0.2) / 0.8 =
  // 0.375.
  EXPECT_NEAR(input.controllerSteer,
              (0.5f - SdlInput::kStickDeadZone) / (1.f - SdlInput::kStickDeadZone), 1e-3f);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8192);
  EXPECT_FLOAT_EQ(input.controllerThrottle, 1.f);
  // The trigger value is not stretched like the stick's: 8192 / 32767 is about 0.25.
  EXPECT_NEAR(input.controllerBrake, 0.25f, 1e-3f);

  SDL_Event gone{};
  gone.type = SDL_CONTROLLERDEVICEREMOVED;
  // Steering and throttle are both non-zero here. Removal has to clear them, since a controller
  // that is gone sends no axis event to bring them back to rest.
  sdl.handle(gone);
  EXPECT_EQ(input.controllerSteer, 0.f);
  EXPECT_EQ(input.controllerThrottle, 0.f);
}

TEST_F(Translate, DesktopTiltLeansWithTheKeysAndEasesBackToLevel) {
  // Tilt is the direction of gravity in screen axes, x to the right and y up, so a level screen
  // has it pointing straight into the screen.
  EXPECT_EQ(input.tilt, glm::vec3(0, 0, -1));
  sdl.handle(key(SDL_SCANCODE_L, true));
  for (int i = 0; i < 60; ++i) sdl.update(1.0 / 60.0);
  EXPECT_FLOAT_EQ(sdl.emulatedTilt().x, SdlInput::kMaxTiltDegrees);
  // A unit vector leaned sideways by an angle has the sine of that angle as its x, and its length
  // stays 1.
  EXPECT_NEAR(input.tilt.x, std::sin(glm::radians(SdlInput::kMaxTiltDegrees)), 1e-4f);
  EXPECT_NEAR(glm::length(input.tilt), 1.f, 1e-4f);

  // Let go: back to level within a second, without overshooting.
  sdl.handle(key(SDL_SCANCODE_L, false));
  for (int i = 0; i < 60; ++i) {
    sdl.update(1.0 / 60.0);
    ASSERT_GE(input.tilt.x, 0.f);
  }
  // An exact comparison: the easing has to arrive at level, not merely come ever closer to it.
  EXPECT_EQ(input.tilt, glm::vec3(0, 0, -1));

  // The other way, and tipping the top edge down.
  sdl.handle(key(SDL_SCANCODE_J, true));
  sdl.handle(key(SDL_SCANCODE_I, true));
  sdl.update(0.1);
  EXPECT_LT(input.tilt.x, 0.f);
  EXPECT_GT(input.tilt.y, 0.f);
}

TEST_F(Translate, AnAccelerometerGivesTheTiltAndStopsTheEmulation) {
  sdl.addAccelerometer(3);
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.which = 3;
  // Flat on a table the sensor reads the table pushing up out of the screen.
  e.sensor.data[0] = 0.f;
  e.sensor.data[1] = 0.f;
  e.sensor.data[2] = SDL_STANDARD_GRAVITY;
  sdl.handle(e);
  // The sensor measures the push against gravity, so tilt is the reading negated and divided by
  // standard gravity: +1 g on z becomes -1.
  EXPECT_NEAR(input.tilt.z, -1.f, 1e-5f);
  // Held upright, rolled to the right: gravity pulls down the screen and to its right.
  e.sensor.data[0] = -0.5f * SDL_STANDARD_GRAVITY;
  e.sensor.data[1] = SDL_STANDARD_GRAVITY * 0.8f;
  e.sensor.data[2] = 0.f;
  sdl.handle(e);
  // The result is not normalised: -(-0.5) and -(0.8) come through as they are, a vector about 0.94
  // long.
  EXPECT_NEAR(input.tilt.x, 0.5f, 1e-5f);
  EXPECT_NEAR(input.tilt.y, -0.8f, 1e-5f);

  sdl.handle(key(SDL_SCANCODE_L, true));
  sdl.update(1.0);
  EXPECT_NEAR(input.tilt.x, 0.5f, 1e-5f) << "the keys no longer tilt a real device";

  // Readings of other sensors (a gyroscope) are not gravity.
  e.sensor.which = 4;
  // Taken for gravity, this would move tilt.x to -5 / 9.80665, about -0.51.
  e.sensor.data[0] = 5.f;
  sdl.handle(e);
  EXPECT_NEAR(input.tilt.x, 0.5f, 1e-5f);
}

}  // namespace
