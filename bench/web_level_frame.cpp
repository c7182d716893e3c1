// The headless level frame, for the comparison of the desktop build with its WebAssembly build
// (bench/web_frame_compare.sh runs this program natively and, built by web/CMakeLists.txt, under
// Node). Level 1 with the car driving up its street, the city's traffic and walkers about: after a
// warm-up, BATCHES batches of FRAMES frames, each batch's time a frame printed as one line
// "frame_ms X", for the script to pair with the other side's.
//
//   web_level_frame [--batches N] [--frames N] [--content DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
  int batches = 7, frames = 300;
  std::vector<std::string> flags = {"--headless", "--scene",     "GamePlay", "--frame-time",
                                    "0.0166667",  "--log-level", "error"};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--batches") batches = std::atoi(argv[i + 1]);
    if (a == "--frames") frames = std::atoi(argv[i + 1]);
    if (a == "--content") flags.insert(flags.end(), {"--content", argv[i + 1]});
  }
  char dir[] = "/tmp/taxi-web-frame-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  flags.insert(flags.end(), {"--data-dir", dir});
  app::Options options;
  if (app::parseOptions(flags, options).outcome == app::ParseResult::Outcome::exit) return 2;
  engine::setLogLevel(options.logLevel);
  app::App game(options);
  std::string message;
  if (game.open(message) != 0) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  app::Driver driver(game);
  for (const char* line :
       {"set-int level 1", "call GameManager restart", "wait 5.2", "drive 0.4 0 0", "frames 120"}) {
    const auto answer = driver.handle(line);
    if (!answer.value("ok", false)) {
      std::fprintf(stderr, "%s: %s\n", line, answer.dump().c_str());
      return 1;
    }
  }
  for (int b = 0; b < batches; ++b) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto answer = driver.handle("frames " + std::to_string(frames));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!answer.value("ok", false) || answer.value("scene", "") != "GamePlay") {
      std::fprintf(stderr, "the level did not run: %s\n", answer.dump().c_str());
      return 1;
    }
    std::printf("frame_ms %.4f\n", s * 1000.0 / frames);
    std::fflush(stdout);
  }
  return 0;
}
