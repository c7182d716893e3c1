/*
 * Opens an SDL window with its GL context and passes the events it receives to an input
 * translator. The constructor works in a fixed order (video subsystem, window, context, version
 * check) and undoes by hand what it has opened before it throws, since no destructor runs for an
 * object whose constructor failed. After that, pumpEvents() hands each queued event to translator_
 * and acts on the request it gives back. subsystems_ records which SDL subsystems were started:
 * openDevices() and the pump consult it before opening a device, and the destructor shuts down
 * just those.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "engine/render/SdlInput.h"

namespace engine {

namespace {

const char* contextName(bool gles) { return gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }

// The kind of context: 3.3 core on the desktop, or ES 3.0 (a newer one of either kind will do).
void requestContext(bool gles) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  // Forward compatibility is a desktop notion; ES has nothing deprecated to leave out.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gles ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

// The context made is of the kind asked for and new enough.
bool contextFits(bool gles) {
  // epoxy packs the version as ten times the major number plus the minor, so 3.2 is 32: too old
  // for the desktop's 33, but enough for ES. Both queries need a current context.
  return epoxy_is_desktop_gl() != gles && epoxy_gl_version() >= (gles ? 30 : 33);
}

SDL_Window* createWindow(const WindowOptions& o, int samples) {
  // These attributes are global to SDL and outlast a failed attempt, so each attempt starts from
  // the defaults. They must be set before the window is created.
  SDL_GL_ResetAttributes();
  requestContext(o.gles);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                          o.height, flags);
}

}  // namespace

int platformDefaultSamples() {
#if defined(__ANDROID__) || defined(__IPHONEOS__)  // SDL_platform.h names the phones
  return 4;
#else
  return 0;
#endif
}

bool writeColoursAsGiven() {
  // Preset to linear: a query that fails leaves the variable untouched, which then counts as no
  // encoding.
  GLint encoding = GL_LINEAR;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  if (encoding != GL_SRGB) return true;
  if (!epoxy_has_gl_extension("GL_EXT_sRGB_write_control")) return false;
  glDisable(GL_FRAMEBUFFER_SRGB_EXT);
  return true;
}

Window::Window(Input& input, const WindowOptions& options)
    : input_(input),
      translator_(std::make_unique<SdlInput>(input)),
      fullscreen_(options.fullscreen),
      gles_(options.gles) {
  // Touches come as finger events and the mouse as mouse events, never one dressed as the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw WindowError(std::string("[window] SDL video: ") + SDL_GetError());
  subsystems_ = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

  // With samples 4 this tries 4, then 0. With 0 the first failure ends the loop at the bottom
  // check, so the same request is not repeated; a negative count is skipped in favour of 0.
  for (int samples : {options.samples, 0}) {
    if (samples < 0) continue;
    window_ = createWindow(options, samples);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (context_) break;
    // On some platforms the sample count is fixed with the window's pixel format, so another try
    // needs a new window as well as a new context.
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (samples == 0) break;
  }
  if (!context_) {
    // Copied before the shutdown, whose own SDL calls may replace the error text.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(subsystems_);
    throw WindowError(std::string("[window] no ") + contextName(gles_) + " context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
  if (!contextFits(gles_)) {
    const int version = epoxy_gl_version();
    const std::string given = std::string(epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ") +
                              std::to_string(version / 10) + "." + std::to_string(version % 10);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(subsystems_);
    throw WindowError(std::string("[window] the driver gave no ") + contextName(gles_) +
                      " context, only " + given);
  }
  if (gles_) writeColoursAsGiven();
  // Adaptive vsync where the driver has it, plain vsync otherwise.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  const glm::ivec2 w = windowSize(), d = drawableSize();
  translator_->setScreen(glm::vec2(w), glm::vec2(d));
  lastPump_ = SDL_GetTicks64();
}

Window::~Window() {
  // The context goes before its window, and the subsystems last, because both calls need SDL's
  // video support.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(subsystems_);
}

void Window::openControllers() {
  if (controllersAsked_) return;
  controllersAsked_ = true;
  // Each is started on its own, so missing sensor support does not cost the controllers; one that
  // fails leaves its bit clear and its devices are skipped.
  for (Uint32 s : {Uint32(SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_SENSOR)})
    if (SDL_InitSubSystem(s) == 0) subsystems_ |= s;
  openDevices();
}

void Window::openDevices() {
  if (subsystems_ & SDL_INIT_GAMECONTROLLER)
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
  if (subsystems_ & SDL_INIT_SENSOR)
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
        if (SDL_Sensor* s = SDL_SensorOpen(i))
          translator_->addAccelerometer(SDL_SensorGetInstanceID(s));
}

bool Window::pumpEvents() {
  input_.beginFrame();
  translator_->setScreen(glm::vec2(windowSize()), glm::vec2(drawableSize()));
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // In an added event `which` is a device index, as SDL_GameControllerOpen wants; a removed
    // event carries an instance id there. The event still goes on to the translator.
    if (e.type == SDL_CONTROLLERDEVICEADDED && (subsystems_ & SDL_INIT_GAMECONTROLLER))
      SDL_GameControllerOpen(e.cdevice.which);
    switch (translator_->handle(e)) {
      case WindowRequest::quit:
        // The flag stays set: the rest of the queue is still read, and later pumps return false
        // too.
        closed_ = true;
        break;
      case WindowRequest::focusLost:
        if (onFocus) onFocus(false);
        break;
      case WindowRequest::focusGained:
        if (onFocus) onFocus(true);
        break;
      case WindowRequest::toggleFullscreen:
        setFullscreen(!fullscreen_);
        break;
      case WindowRequest::resized:
        translator_->setScreen(glm::vec2(windowSize()), glm::vec2(drawableSize()));
        break;
      case WindowRequest::none:
        break;
    }
  }
  const uint64_t now = SDL_GetTicks64();
  // Milliseconds to seconds: 16 ticks since the last pump give 0.016. It runs once the queue is
  // empty, even when no event came.
  translator_->update(static_cast<double>(now - lastPump_) / 1000.0);
  lastPump_ = now;
  return !closed_;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

std::vector<uint8_t> Window::readPixels() const {
  const glm::ivec2 size = drawableSize();
  std::vector<uint8_t> pixels(static_cast<std::size_t>(size.x) * size.y * 4);
  if (pixels.empty()) return pixels;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom up; images run top down.
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in through one spare row: of 5 rows, 0 changes with 4 and 1 with
  // 3, and the middle one stays put.
  for (int y = 0; y < size.y / 2; ++y) {
    uint8_t* a = pixels.data() + row * y;
    uint8_t* b = pixels.data() + row * (size.y - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return pixels;
}

// The flag follows only a change SDL accepted, because the toggle request negates it to choose the
// next mode.
void Window::setFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
  translator_->setScreen(glm::vec2(windowSize()), glm::vec2(drawableSize()));
}

}  // namespace engine
