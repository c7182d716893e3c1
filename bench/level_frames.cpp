// A level's first frames in the window: the longest frame of the level's first two seconds
// against the level's median frame. The hitch a player sees when a level opens is what this
// measures, so each run is a fresh process with a fresh GL context (nothing compiled before) and
// Mesa's on-disk shader cache switched off (a player's first run has none).
//
// Each run drives the game in-process through app::App the way a player gets there: the splash,
// the menu's garage, a car, the level list and the level's button, the loading panel, then the
// level (--scene starts in the level scene instead, with --level N saved as the level to play).
// Every frame's time is the wall time from one App::step() to the next, the picture swapped
// included. Each run also gives the draw calls of every level frame (the UI's included), which hold
// at 2400x1080 under 60.
//
//   level_frames [--runs N] [--level N] [--scene] [game flags such as --gles or --msaa 2]
//
// Needs a display: without one it runs itself again under xvfb-run, at 1280x720 as
// bench/render_bench.sh does. ./dev bench runs it with no arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "bench/Compare.h"
#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kHitchWindow = 2.0;   // seconds of the level the longest frame is looked for in
constexpr double kLevelSeconds = 5.0;  // seconds of the level recorded for the median

struct RunResult {
  double longestMs = 0, medianMs = 0;
  int longestIndex = -1;
  std::vector<double> levelMs;                // every frame of the level, in order
  std::vector<double> renderMs;               // the renderer's part of each
  std::vector<double> drawCalls, sceneDraws;  // each level frame's draw calls, all and the 3D
};

// Arguments meant for the game: everything except ours and Google Benchmark's.
struct Args {
  int runs = 3;
  int level = 1;
  bool direct = false;
  bool child = false;
  std::vector<std::string> game;
};

Args parseArgs(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--runs" && i + 1 < argc) {
      a.runs = std::max(3, std::atoi(argv[++i]));
    } else if (s == "--level" && i + 1 < argc) {
      a.level = std::atoi(argv[++i]);
    } else if (s == "--scene") {
      a.direct = true;
    } else if (s == "--child") {
      a.child = true;
    } else if (s.rfind("--benchmark", 0) == 0) {
      // ./dev bench passes Google Benchmark's options to every program.
    } else {
      a.game.push_back(s);
    }
  }
  return a;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One run in this process; prints one "frames" line with every level frame's time.
int childRun(const Args& a) {
  const testsupport::TempFolder data("taxi-level-frames");
  std::vector<std::string> flags = {"--data-dir", data.path().string(), "--log-level", "error"};
  if (a.direct) flags.insert(flags.end(), {"--scene", "GamePlay"});
  flags.insert(flags.end(), a.game.begin(), a.game.end());
  app::Options options;
  const auto parsed = app::parseOptions(flags, options);
  if (parsed.outcome != app::ParseResult::Outcome::run) {
    std::fprintf(stderr, "level_frames: the game refuses the flags: %s\n", parsed.message.c_str());
    return 2;
  }
  engine::setLogLevel(options.logLevel);
  if (a.direct && a.level != 1) {
    // Started in the level scene, which reads its level from the saved state as it starts.
    app::Options setupOptions;
    app::parseOptions({"--headless", "--data-dir", data.path().string(), "--log-level", "error"},
                      setupOptions);
    app::App setup(setupOptions);
    std::string message;
    if (setup.open(message) != 0) {
      std::fprintf(stderr, "level_frames: %s\n", message.c_str());
      return 1;
    }
    setup.savedState().setInt("level", a.level);
  }
  int status = 0;
  {
    app::App game(options);
    std::string message;
    if ((status = game.open(message)) != 0) {
      std::fprintf(stderr, "level_frames: %s\n", message.c_str());
      return status;
    }
    app::Driver driver(game);
    auto frames = [&](double seconds) {
      const auto until = Clock::now() + std::chrono::duration<double>(seconds);
      while (Clock::now() < until) game.step();
    };
    // Every step is timed: the one that replaces the scene is the level's first frame.
    std::vector<double> level, rendering;  // the whole step; the renderer's share
    std::vector<int> draws, sceneDraws;    // the frame's draw calls: all, and the 3D ones
    auto last = Clock::now();
    auto timedStep = [&] {
      const bool before = game.engine().sceneName() == "GamePlay";
      game.step();
      const auto now = Clock::now();
      // Started in the level scene, every frame counts: the loading cover's frames before the
      // level is built are on screen too.
      if (a.direct || before || game.engine().sceneName() == "GamePlay") {
        level.push_back(ms(now - last));
        if (game.renderer()) {
          const engine::RenderStats& st = game.renderer()->stats();
          rendering.push_back(st.cpuMs);
          draws.push_back(st.drawCalls);
          sceneDraws.push_back(st.sceneDrawCalls);
        }
      }
      last = now;
    };
    auto until = [&](const char* scene, double limit) {
      const auto end = Clock::now() + std::chrono::duration<double>(limit);
      while (game.engine().sceneName() != scene && Clock::now() < end) timedStep();
      return game.engine().sceneName() == scene;
    };
    auto press = [&](const std::string& what) {
      const auto answer = driver.handle("press " + what);
      if (!answer.value("ok", false) || !answer.contains("path"))
        std::fprintf(stderr, "level_frames: press %s: %s\n", what.c_str(), answer.dump().c_str());
    };
    if (!a.direct) {
      if (!until("MainMenu", 15)) {
        std::fprintf(stderr, "level_frames: the menu never came\n");
        return 1;
      }
      frames(0.5);
      for (const char* button : {"openGaragePanel", "selectCar", "openLevelSelectionPanel"}) {
        press(button);
        frames(0.3);
      }
      press("levelOpen " + std::to_string(a.level));
      if (!until("GamePlay", 20)) {
        std::fprintf(stderr, "level_frames: the level never came\n");
        return 1;
      }
    }
    // Started in the level scene: its very first step is the level's first frame.
    if (a.direct) last = Clock::now();
    double recorded = 0;
    for (double f : level) recorded += f;
    while (recorded < kLevelSeconds * 1000) {
      timedStep();
      recorded += level.back();
    }
    std::printf("@level-frames");
    for (double f : level) std::printf(" %.3f", f);
    std::printf("\n@render-ms");
    for (double f : rendering) std::printf(" %.3f", f);
    std::printf("\n@draw-calls");
    for (int d : draws) std::printf(" %d", d);
    std::printf("\n@scene-draws");
    for (int d : sceneDraws) std::printf(" %d", d);
    std::printf("\n");
    std::fflush(stdout);
  }
  return status;
}

RunResult summarise(const std::vector<double>& level) {
  RunResult r;
  r.levelMs = level;
  double at = 0;
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (at < kHitchWindow * 1000 && level[i] > r.longestMs) {
      r.longestMs = level[i];
      r.longestIndex = static_cast<int>(i);
    }
    at += level[i];
  }
  r.medianMs = bench::spreadOf(level).median;
  return r;
}

// The numbers on the line that starts with `tag`.
std::vector<double> numbersAfter(const std::string& text, const std::string& tag) {
  std::vector<double> out;
  const auto at = text.find(tag);
  if (at == std::string::npos) return out;
  const char* s = text.c_str() + at + tag.size();
  char* end = nullptr;
  for (double v = std::strtod(s, &end); end != s; v = std::strtod(s, &end)) {
    out.push_back(v);
    s = end;
  }
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool runChild(const std::string& self, const Args& a, RunResult& out) {
  std::string cmd = quoted(self) + " --child --level " + std::to_string(a.level);
  if (a.direct) cmd += " --scene";
  for (auto& g : a.game) cmd += " " + quoted(g);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  const int status = pclose(p);
  const auto at = text.find("@level-frames");
  if (status != 0 || at == std::string::npos) {
    std::fprintf(stderr, "level_frames: a run failed (status %d)\n", status);
    return false;
  }
  const std::vector<double> level = numbersAfter(text, "@level-frames");
  out = summarise(level);
  out.renderMs = numbersAfter(text, "@render-ms");
  out.drawCalls = numbersAfter(text, "@draw-calls");
  out.sceneDraws = numbersAfter(text, "@scene-draws");
  return !level.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = parseArgs(argc, argv);
  if (args.child) return childRun(args);

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (!std::getenv("DISPLAY") && !std::getenv("TAXI_BENCH_XVFB")) {
    // No display: the same command again on a virtual one.
    setenv("TAXI_BENCH_XVFB", "1", 1);
    std::vector<std::string> cmd = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self};
    for (int i = 1; i < argc; ++i) cmd.push_back(argv[i]);
    std::vector<char*> cargv;
    for (auto& c : cmd) cargv.push_back(c.data());
    cargv.push_back(nullptr);
    execvp("xvfb-run", cargv.data());
    std::printf("level_frames: no display and no xvfb-run (./dev deps installs it); skipped\n");
    return 0;
  }
  // A player's first run: nothing compiled on disk from an earlier one.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("MESA_DISK_CACHE_SINGLE_FILE", "0", 1);

  std::vector<double> longest, median;
  std::vector<RunResult> results;
  for (int r = 0; r < args.runs; ++r) {
    RunResult one;
    if (!runChild(self, args, one)) return 1;
    longest.push_back(one.longestMs / 1e3);
    median.push_back(one.medianMs / 1e3);
    results.push_back(one);
  }
  std::string how = args.direct ? "--scene GamePlay" : "from the menu's level button";
  for (auto& g : args.game) how += " " + g;
  const auto c = bench::fromRuns("level " + std::to_string(args.level) + " in the window, " + how,
                                 longest, median);
  bench::print(c, "longest frame, first 2 s", "median frame", 3.0, "ms", 1e3);
  for (std::size_t r = 0; r < results.size(); ++r) {
    const RunResult& one = results[r];
    std::printf("  run %zu: longest is frame %d of the level; first frames:", r + 1,
                one.longestIndex);
    for (std::size_t i = 0; i < std::min<std::size_t>(8, one.levelMs.size()); ++i)
      std::printf(" %.1f", one.levelMs[i]);
    std::printf(" ms\n         the renderer's part:");
    for (std::size_t i = 0; i < std::min<std::size_t>(8, one.renderMs.size()); ++i)
      std::printf(" %.1f", one.renderMs[i]);
    std::printf(" ms\n");
    if (!one.drawCalls.empty()) {
      const auto all = bench::spreadOf(one.drawCalls);
      const auto scene = bench::spreadOf(one.sceneDraws);
      std::printf(
          "         draw calls a level frame: min %.0f / median %.0f / max %.0f"
          " (the 3D's: %.0f / %.0f / %.0f)\n",
          all.min, all.median, all.max, scene.min, scene.median, scene.max);
    }
  }
  return 0;
}
