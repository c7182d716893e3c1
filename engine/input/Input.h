// Input: what the player is doing with the keyboard, mouse, touch screen, game controller and the
// device's tilt, as one state that the engine's parts read during a frame.
//
// The window fills it from SDL events at step 1 of each frame (beginFrame() first); headless runs
// and tests set it directly. Nothing here knows SDL: keys are named in our own words ("W", "Up",
// "Space", "Escape", "F11", ...) and pointers are in window pixels, origin top left.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Pointer {
  int id = 0;               // the mouse is id -1; fingers count from 0
  glm::vec2 position{0.f};  // window pixels, origin top left
  bool down = false;        // held this frame
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
};

class Input {
 public:
  // Starts a frame: "this frame" edges are cleared, released pointers are dropped.
  void beginFrame();

  // A key's name looked up once, for a reader that asks for it every step: Key::named("W").
  // Names are shared by every Input (main thread only, as the frame).
  class Key {
   public:
    static Key named(std::string_view name);

   private:
    friend class Input;
    explicit Key(uint32_t i) : id(i) {}
    uint32_t id;
  };

  void setKey(const std::string& key, bool down);
  bool key(const std::string& key) const;
  bool keyPressed(const std::string& key) const;
  bool key(Key k) const { return k.id < held_.size() && held_[k.id]; }
  bool keyPressed(Key k) const { return k.id < pressed_.size() && pressed_[k.id]; }

  // A pointer (mouse button or finger) goes down, moves or comes up.
  void pointerDown(int id, glm::vec2 position);
  void pointerMove(int id, glm::vec2 position);
  void pointerUp(int id, glm::vec2 position);
  const std::vector<Pointer>& pointers() const { return pointers_; }
  // Something drawn over everything (a full-screen video) took this frame's pointers: nothing
  // below it sees them.
  void clearPointers() { pointers_.clear(); }

  // Gravity as the device feels it, in g, device axes (x to the right of the screen, y up the
  // screen, z out of it). Flat on a table: (0, 0, -1). The desktop emulates it.
  glm::vec3 tilt{0.f, 0.f, -1.f};
  // A game controller's sticks and triggers, -1..1 (triggers 0..1); zero without one.
  float controllerSteer = 0.f;
  float controllerThrottle = 0.f;
  float controllerBrake = 0.f;

  // The window's drawable size in pixels (the UI lays itself out in it).
  glm::vec2 screenSize{1280.f, 720.f};

 private:
  // By Key id: held now, and went down this frame.
  std::vector<uint8_t> held_, pressed_;
  std::vector<Pointer> pointers_;
};

}  // namespace engine
