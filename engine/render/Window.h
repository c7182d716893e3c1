// Window: the game's SDL window with its OpenGL 3.3 core context (or OpenGL ES 3.0, the phones'
// API, when asked), and the pump that turns the player's devices into engine::Input.
//
// The app makes one, then per frame: pumpEvents() (false when the player closes the window),
// Engine::runFrame() (the Renderer module draws in step 8), swap(). Focus changes are handed to
// onFocus, which the app forwards to Engine::queueFocus. F11 and Alt+Enter toggle fullscreen.
// Headless runs never make one.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"

struct SDL_Window;

namespace engine {

class SdlInput;

// SDL could not open a window or the context asked for (no display, no driver).
struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The multisampling a window gets unless told otherwise. Phones take 4: their tiled GPUs resolve
// the samples on chip, so it costs them next to nothing. The desktop build takes none: it is the
// build we develop and test with, often on a software GL driver, which builds its multisample
// paths before the first frame (three times the start of a plain window) and keeps four samples
// a pixel whatever is asked (about 30 MiB more in a level). --msaa 2 or 4 smooths the roofs' edges.
int platformDefaultSamples();

struct WindowOptions {
  std::string title = "Taxi";
  int width = 1280;  // screen coordinates; the drawable may be larger on a high-density screen
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  // An OpenGL ES 3.0 context, as the phones have, instead of 3.3 core.
  bool gles = false;
  int samples = platformDefaultSamples();  // 0, 2 or 4; falls back to none when refused
};

// ES has no switch of its own for sRGB writes: a back buffer that encodes to sRGB makes every
// colour lighter than on the desktop, whose default writes colours as given. Turns the encoding off
// where the driver lets us; false when it stays on. Needs a current ES context.
bool writeColoursAsGiven();

class Window {
 public:
  // Opens the window and makes its context current. Throws WindowError.
  explicit Window(Input& input, const WindowOptions& options = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts the input frame (Input::beginFrame) and reads every waiting event into it.
  // Returns false once the window has been asked to close.
  bool pumpEvents();
  void swap();

  // Starts SDL's controller and sensor support and opens the devices there (ones plugged in later
  // come as events); once. Both are welcome but optional. Not part of the opening: SDL's controller
  // start reads its whole table of controller mappings, a millisecond that the app spends behind
  // its first frame instead.
  void openControllers();

  glm::ivec2 drawableSize() const;  // pixels; also Input::screenSize after a pump
  glm::ivec2 windowSize() const;    // screen coordinates

  // The back buffer (the frame drawn and not yet swapped) as RGBA rows, the top row first.
  std::vector<uint8_t> readPixels() const;

  void setFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }

  std::function<void(bool hasFocus)> onFocus;

  bool gles() const { return gles_; }  // the context is OpenGL ES
  SDL_Window* sdlWindow() const { return window_; }
  SdlInput& sdlInput() { return *translator_; }

 private:
  void openDevices();

  Input& input_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<SdlInput> translator_;
  uint64_t lastPump_ = 0;
  bool fullscreen_ = false;
  bool gles_ = false;
  bool closed_ = false;
  bool controllersAsked_ = false;
  uint32_t subsystems_ = 0;
};

}  // namespace engine
