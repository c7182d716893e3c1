// Options: the command line of the `taxi` executable.
//
// Parsed once in main(); App reads them. A bad flag or value is refused with a one-line reason and
// exit status 2, before anything is opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace app {

struct Options {
  bool headless = false;
  bool driver = false;
  // Window: an OpenGL ES 3.0 context (the phones' API) instead of 3.3 core.
  bool gles = false;
  std::string dataDir;                          // empty: the platform's preference folder
  std::optional<engine::Reachability> network;  // unset: the device's own answer
  std::optional<int> memoryMB;
  std::optional<std::string> clock;  // as given; read with the UTC offset in force
  std::optional<int> utcOffsetMinutes;
  double frameTime = 1.0 / 60.0;    // seconds of real time per frame
  bool fixedFrameTime = false;      // --frame-time given: the window steps by it too
  std::optional<long long> frames;  // run this many frames, then exit 0
  std::string scene;                // start here instead of the first scene
  std::string contentDir;           // where scenes/ lives; empty: found next to us
  std::string screenshot;           // window: a PNG of the last frame, written after --frames
  int windowWidth = 1280;           // the window's size; headless, the screen the UI lays out on
  int windowHeight = 720;
  std::optional<int> msaa;  // multisampling samples (0, 2 or 4); unset: the platform's default
  bool exitAfterFirstFrame = false;  // window: exit at once after the first swap (start timing)
  engine::LogLevel logLevel = engine::LogLevel::info;  // debug: also every failure a guard drops
  bool reportMemory = false;  // one line at exit: where the memory went (see MemoryReport.h)
  // The autopilot plays the game from launch (app/autopilot/Session.h): this many levels (unset:
  // every level once), with this garage car.
  bool autopilot = false;
  std::optional<int> autopilotLevels;
  int autopilotCar = 0;
};

struct ParseResult {
  enum class Outcome { run, exit } outcome = Outcome::run;
  int status = 0;
  std::string message;  // the reason (status 2) or the help text (status 0)
};

ParseResult parseOptions(const std::vector<std::string>& args, Options& out);

}  // namespace app
