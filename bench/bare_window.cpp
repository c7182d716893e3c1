// bare_window: the least a program can do to show one frame with SDL and GL, the yardstick the
// game's start is measured against (bench/first_frame_compare.cpp starts it as a child).
//
// It opens a window with the game's context attributes (3.3 core, forward compatible, double
// buffer, depth 24, RGB8, --msaa N samples), clears once, swaps and exits at once, as the game does
// with --exit-after-first-frame. --plain asks for nothing (SDL's own defaults); --gles asks for an
// OpenGL ES 3.0 context instead of the desktop one. It links SDL alone and fetches its two GL
// calls from the driver, so no loader library adds to its start.
//
//   bare_window [--plain] [--gles] [--msaa 0|2|4] [--window-size WxH]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
constexpr unsigned kColorBufferBit = 0x4000, kDepthBufferBit = 0x100;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bare_window: %s: %s\n", what, SDL_GetError());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false, gles = false;
  int samples = 0, width = 1280, height = 720;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) {
      plain = true;
    } else if (std::strcmp(argv[i], "--gles") == 0) {
      gles = true;
    } else if (std::strcmp(argv[i], "--msaa") == 0 && i + 1 < argc) {
      samples = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--window-size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else {
      std::fprintf(stderr,
                   "usage: bare_window [--plain] [--gles] [--msaa 0|2|4] [--window-size WxH]\n");
      return 2;
    }
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("SDL video");
  if (gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
  if (!plain) {
    if (!gles) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  }
  SDL_Window* window = SDL_CreateWindow(
      "bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_OPENGL | (plain ? 0 : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) fail("window");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) fail("GL context");
  auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
  auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
  if (!clearColor || !clear) fail("GL entry points");
  clearColor(0.96f, 0.77f, 0.09f, 1.f);
  clear(kColorBufferBit | kDepthBufferBit);
  SDL_GL_SwapWindow(window);
  // The frame is on screen: leave without tearing down, as the game's timed start does.
  std::fflush(nullptr);
  std::_Exit(0);
}
