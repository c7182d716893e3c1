// SdlInput: turns SDL's events into engine::Input, in our own words.
//
// Keys get our names ("W", "Up", "Space", "Escape", "F11", "Return"...), by their place on the
// keyboard so WASD works on any layout. The mouse's left button is pointer -1; each finger on a
// touch screen is a pointer from 0 up (the lowest free number), in drawable pixels like the mouse,
// so the UI sees mouse and touch the same way. A game controller's left stick steers and its
// triggers drive. An accelerometer gives Input::tilt; without one (the desktop), J/L roll the
// "device" and I/K pitch it, easing back to level when let go, so tilt steering can be played.
//
// The Window owns one and feeds it every event; tests feed it made-up events. No SDL call here
// needs SDL to be initialised, except opening controllers and sensors (done by the Window).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <string>

#include "engine/input/Input.h"

namespace engine {

// What an event asks of the window itself, besides what it puts into Input.
enum class WindowRequest { none, quit, focusLost, focusGained, toggleFullscreen, resized };

class SdlInput {
 public:
  explicit SdlInput(Input& input) : input_(input) {}

  // The window's size in screen coordinates and in pixels: mouse and finger positions are scaled
  // to pixels (they differ on high-density screens).
  void setScreen(glm::vec2 windowSize, glm::vec2 drawableSize);

  WindowRequest handle(const SDL_Event& e);
  // Once per pump, after the events: eases the emulated tilt by the real time that passed.
  void update(double realSeconds);

  // A sensor that reports acceleration; from its first reading the emulation stops.
  void addAccelerometer(int32_t sensorInstance) { accelerometers_[sensorInstance] = true; }

  // Our name of a key, or null for keys the game does not use.
  static const char* keyName(SDL_Scancode code);

  // The emulated roll and pitch in degrees (right edge down and top edge down are positive).
  glm::vec2 emulatedTilt() const { return {roll_, pitch_}; }

  static constexpr float kMaxTiltDegrees = 35.f;  // how far the keys tilt the "device"
  static constexpr float kTiltRate = 140.f;       // degrees per second towards it
  static constexpr float kLevelTime = 0.12f;      // time constant of the ease back to level
  static constexpr float kStickDeadZone = 0.12f;

 private:
  glm::vec2 toPixels(float x, float y) const { return {x * scale_.x, y * scale_.y}; }
  int fingerPointer(SDL_FingerID finger, bool create);
  // handle()'s cases, one kind of event each.
  static WindowRequest windowRequest(const SDL_WindowEvent& e);
  WindowRequest key(const SDL_KeyboardEvent& e, bool down);
  void mouseButton(const SDL_MouseButtonEvent& e, bool down);
  void finger(const SDL_TouchFingerEvent& e, uint32_t type);  // type: down, motion or up
  static const char* controllerKeyName(uint8_t button);       // our key for a controller button
  void sensor(const SDL_SensorEvent& e);
  void controllerChanged();

  Input& input_;
  glm::vec2 scale_{1.f};
  glm::vec2 drawable_{1280.f, 720.f};
  std::map<SDL_FingerID, int> fingers_;
  std::map<int32_t, bool> accelerometers_;
  bool haveAccelerometer_ = false;
  float axes_[SDL_CONTROLLER_AXIS_MAX] = {};
  float roll_ = 0.f, pitch_ = 0.f;
};

}  // namespace engine
