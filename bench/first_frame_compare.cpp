// first_frame_compare: how long the game takes to show its first frame, against a bare SDL + GL
// window (bench/bare_window.cpp) that shows one.
//
// Every side is a child process timed from fork to exit, and every side exits at its first swap:
// the game with --exit-after-first-frame, the bare window by itself. The sides run in rounds, one
// run of each a round, the order turning from round to round; one warm-up round goes first and is
// not counted (it also lays down the save file, as any start after the first finds it). Sides:
//   taxi                  the default start (the splash)
//   taxi --scene GamePlay a level straight away
//   bare, same attributes the game's context attributes and multisampling
//   bare, plain           a window with SDL's defaults
//   taxi cold (splash), taxi cold --scene GamePlay
//                         the first start after an install: every run with no data folder (so no
//                         gl-programs/ to load) and the driver's own shader cache off
//                         (MESA_SHADER_CACHE_DISABLE), so every GL program is compiled from its
//                         sources and every variant of it built by the driver
// Windows need a display: without one the program runs itself again under xvfb-run, on the
// screen bench/render_bench.sh uses.
//
//   first_frame_compare [--runs N] [--gles] [--msaa 0|2|4] [--against TAXI [--against-msaa N]]
// --gles goes to every side (an OpenGL ES 3.0 context); --msaa to the game and the bare window
// with the same attributes (default: the platform's default, as the game picks it). --against
// adds another build of the game (the one before a change, say) as a seventh side, run with its
// own --msaa when given (a build from before the flag was its own default's).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/Compare.h"
#include "engine/render/Window.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Side {
  const char* name = "";
  std::vector<std::string> args;  // args[0] is the program
  fs::path freshData = {};        // removed before each run: a first start after an install
  std::vector<double> seconds = {};
  bool failed = false;
  std::string why = {};
};

// No display: the same command again under a virtual one. Returns only when that cannot be done.
void ensureDisplay(int argc, char** argv) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
  if (std::getenv("FIRST_FRAME_COMPARE_NESTED")) return;  // xvfb-run gave us none: say so below
  setenv("FIRST_FRAME_COMPARE_NESTED", "1", 1);
  std::vector<const char*> cmd = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", argv[0]};
  for (int i = 1; i < argc; ++i) cmd.push_back(argv[i]);
  cmd.push_back(nullptr);
  std::fflush(stdout);
  execvp("xvfb-run", const_cast<char* const*>(cmd.data()));
  std::fprintf(stderr, "first_frame_compare: no display and no xvfb-run; cannot open windows\n");
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  ensureDisplay(argc, argv);
  const int runs = bench::runsFromArgs(argc, argv, 7);
  const bool gles = bench::hasFlag(argc, argv, "--gles");
  int samples = engine::platformDefaultSamples();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--msaa") == 0) samples = std::atoi(argv[i + 1]);

  const testsupport::TempFolder work("first-frame");
  const std::string msaa = std::to_string(samples);
  std::vector<std::string> game = {
      TAXI_EXE, "--exit-after-first-frame", "--data-dir", (work / "data").string(), "--msaa", msaa};
  std::vector<std::string> same = {BARE_WINDOW_EXE, "--msaa", msaa};
  std::vector<std::string> plain = {BARE_WINDOW_EXE, "--plain"};
  for (auto* v : {&game, &same, &plain})
    if (gles) v->push_back("--gles");
  std::vector<std::string> level = game;
  level.insert(level.end(), {"--scene", "GamePlay"});

  // The cold sides start with no data folder at all, each in its own.
  auto coldOf = [&](std::vector<std::string> args, const char* folder) {
    args[3] = (work / folder).string();
    return args;
  };
  std::vector<Side> sides(6);
  sides[0] = {"taxi (splash)", game};
  sides[1] = {"taxi --scene GamePlay", level};
  sides[2] = {"bare, same attributes", same};
  sides[3] = {"bare, plain", plain};
  sides[4] = {"taxi cold (splash)", coldOf(game, "cold"), work / "cold"};
  sides[5] = {"taxi cold --scene GamePlay", coldOf(level, "cold-level"), work / "cold-level"};
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--against") == 0) {
      std::vector<std::string> other = {argv[i + 1], "--exit-after-first-frame", "--data-dir",
                                        (work / "data-against").string()};
      for (int j = 1; j + 1 < argc; ++j)
        if (std::strcmp(argv[j], "--against-msaa") == 0)
          other.insert(other.end(), {"--msaa", argv[j + 1]});
      if (gles) other.push_back("--gles");
      sides.push_back({"other taxi (splash)", other, {}});
    }
  const std::size_t n = sides.size();
  for (int round = -1; round < runs; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      Side& side = sides[(k + std::size_t(round + 1)) % n];
      if (side.failed) continue;
      const fs::path log = work / "child.log";
      const bool cold = !side.freshData.empty();
      if (cold) fs::remove_all(side.freshData);
      const double s = bench::runOnce(side.args, log, cold);
      if (s < 0) {
        side.failed = true;
        side.why = bench::lastLine(log);
      } else if (round >= 0) {
        side.seconds.push_back(s);
      }
    }
  }

  std::printf("first frame, fork to exit, %d runs a side, %d samples%s\n", runs, samples,
              gles ? ", OpenGL ES 3.0" : "");
  bool failed = false;
  for (const Side& s : sides)
    if (s.failed) {
      std::printf("  %s did not run: %s\n", s.name, s.why.c_str());
      failed = true;
    }
  // Goals: the game within 1.5x of a window like its own, and within 2x of the plainest window;
  // a first start within 1.5x and a first level start within 2.5x of the window like its own.
  const struct {
    std::size_t a, b;
    double goal;
  } pairs[] = {{0, 2, 1.5}, {0, 3, 2.0}, {1, 2, 1.5}, {1, 3, 2.0}, {4, 2, 1.5},
               {5, 2, 2.5}, {2, 3, 0},   {6, 2, 0},   {6, 3, 0}};
  for (const auto& p : pairs) {
    if (p.b >= sides.size() || p.a >= sides.size()) continue;
    const Side &a = sides[p.a], &b = sides[p.b];
    if (a.failed || b.failed) continue;
    bench::print(bench::fromRuns(std::string(a.name) + " against " + b.name, a.seconds, b.seconds),
                 a.name, b.name, p.goal, "ms", 1e3);
  }
  // The bare sides failing means no window can be made here at all: nothing to compare, not a
  // fault of the game's.
  return failed && !sides[2].failed ? 1 : 0;
}
