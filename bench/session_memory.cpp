// A long session in the window: 30 levels in a row in one process, the way a player who keeps
// pressing Next would play them, and the resident size after each. A session that keeps growing
// level after level is a leak or a cache that only grows, even when no single level is heavy.
//
// The game runs in this process through app::App (as bench/level_frames does), from the splash
// through the menu's garage and level list into level 1; after each level the saved level moves on
// (1, 2, ..., 20, 1, 2, ...) and the level scene is loaded again, as its Next and Restart buttons
// do once their loading panel is up. So a session of 30 goes through every city (level 1's small
// one and the four districts, by day and by night, up to the busiest) and then plays levels 1 to
// 10 a second time: each of those against its own first play is the session's own growth, free
// of the difference between one level and another. Each level is played for a few seconds of game
// time by the autopilot, at a fixed frame time so that every run draws the same frames however slow
// the driver is.
//
// Printed for each level: VmRSS at its end (with the anonymous and file-backed parts), its own
// peak from the start of its load (VmHWM, started afresh through /proc/self/clear_refs), what the
// allocator holds (in use, and its count of free memory, which includes pages already handed
// back), and what the renderer counts it holds. At the end:
// the run's peak (VmHWM), the last level against the first, each level played twice against its
// first play, the goals, and the resident size of the first and last level by mapping.
//
//   session_memory [--levels N] [--cycle N] [--start N] [--seconds S] [--probe-trim]
//   [--no-teardown] [--trace-loads] [game flags such as --msaa 4]
//
// --cycle plays levels 1 to N in turn (default 20, all of them), from level --start (default 1;
// another is loaded over level 1 as soon as that is in). --probe-trim returns the
// allocator's free memory to the system after each level and prints how much that gave back: the
// share of the growth that is only the allocator keeping freed pages.
// --trace-loads prints the resident size and the heap in use after each frame of every load and
// of the level's first second: where the peak of a load comes from.
// --no-teardown ends the process at once after the last level, so that a heap profiler reports
// what the last level held as leaked.
//
// Needs a display: without one it runs itself again under xvfb-run. ./dev bench runs it with no
// arguments.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Driver.h"
#include "app/MemoryReport.h"
#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalPeakMiB = 150.0;
constexpr double kGoalRatio = 1.05;

struct Args {
  int levels = 30;
  double seconds = 8.0;
  bool probeTrim = false;
  int cycle = 20;  // every level, as Next after Next plays them
  int start = 1;   // the first level played
  bool noTeardown = false;
  bool traceLoads = false;
  std::vector<std::string> game;
};

Args parseArgs(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--levels" && i + 1 < argc) {
      a.levels = std::max(1, std::atoi(argv[++i]));
    } else if (s == "--seconds" && i + 1 < argc) {
      a.seconds = std::max(0.5, std::atof(argv[++i]));
    } else if (s == "--cycle" && i + 1 < argc) {
      a.cycle = std::max(1, std::atoi(argv[++i]));
    } else if (s == "--start" && i + 1 < argc) {
      a.start = std::max(1, std::atoi(argv[++i]));
    } else if (s == "--no-teardown") {
      a.noTeardown = true;
    } else if (s == "--trace-loads") {
      a.traceLoads = true;
    } else if (s == "--probe-trim") {
      a.probeTrim = true;
    } else if (s.rfind("--benchmark", 0) == 0) {
      // ./dev bench may pass Google Benchmark's options to every program.
    } else {
      a.game.push_back(s);
    }
  }
  return a;
}

// The kB figures of /proc/self/status, by name (VmRSS, VmHWM, RssAnon, RssFile, ...).
std::map<std::string, double> status() {
  std::map<std::string, double> out;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.find(" kB") == std::string::npos) continue;
    out[line.substr(0, colon)] = std::atof(line.c_str() + colon + 1) * 1024.0;
  }
  return out;
}

// Resident bytes by what is mapped, from /proc/self/smaps: the software GL driver's compiler
// (libLLVM), the driver itself, the C library's main heap, other anonymous memory (thread arenas
// and stacks, the driver's own maps), shared memory (the window's images), and every other file.
struct Mappings {
  double llvm = 0, driver = 0, heap = 0, anon = 0, shmem = 0, files = 0;
};

Mappings mappings() {
  Mappings m;
  std::ifstream in("/proc/self/smaps");
  std::string line, name;
  double* bucket = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < 17) {
      // "start-end perms offset dev inode [name]"
      std::size_t at = 0;
      for (int field = 0; field < 5 && at != std::string::npos; ++field)
        at = line.find_first_not_of(' ', line.find(' ', at));
      name = at == std::string::npos ? "" : line.substr(at);
      if (name.find("libLLVM") != std::string::npos)
        bucket = &m.llvm;
      else if (name.find("_dri.so") != std::string::npos)
        bucket = &m.driver;
      else if (name == "[heap]")
        bucket = &m.heap;
      else if (name.rfind("/SYSV", 0) == 0 || name.rfind("/dev/shm", 0) == 0 ||
               name.rfind("/memfd:", 0) == 0)
        bucket = &m.shmem;
      else if (name.empty() || name[0] == '[')
        bucket = &m.anon;
      else
        bucket = &m.files;
    } else if (bucket && line.rfind("Rss:", 0) == 0) {
      *bucket += std::atof(line.c_str() + 4) * 1024.0;
    }
  }
  return m;
}

// Starts the peak (VmHWM) afresh, so that each level's own peak, its load included, is seen.
bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

struct Heap {
  double inUse = 0, freeKept = 0, mapped = 0;
};

Heap heap() {
  Heap h;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  h.inUse = static_cast<double>(m.uordblks + m.hblkhd);
  h.freeKept = static_cast<double>(m.fordblks);
  h.mapped = static_cast<double>(m.hblkhd);
#endif
  return h;
}

// Counts the scene replacements, so that a reload of the same scene is seen to have happened.
struct SceneCounter : engine::EngineModule {
  int replaced = 0;
  void sceneReplaced() override { ++replaced; }
};

struct LevelRow {
  int level = 0;
  double rss = 0, anon = 0, file = 0, peak = 0, trimmed = 0, trimMs = 0;
  Heap heap;
  Mappings maps;
  engine::RenderMemory render;
};

int run(const Args& a) {
  const testsupport::TempFolder data("taxi-session-memory");
  std::vector<std::string> flags = {"--data-dir", data.path().string(), "--log-level",
                                    "error",      "--frame-time",       "0.0166667"};
  flags.insert(flags.end(), a.game.begin(), a.game.end());
  app::Options options;
  const auto parsed = app::parseOptions(flags, options);
  if (parsed.outcome != app::ParseResult::Outcome::run) {
    std::fprintf(stderr, "session_memory: the game refuses the flags: %s\n",
                 parsed.message.c_str());
    return 2;
  }
  engine::setLogLevel(options.logLevel);
  SceneCounter counter;  // outlives the engine that calls it
  std::vector<LevelRow> rows;
  std::string lastReport;
  double runPeak = 0, menuPeak = 0;
  {
    app::App game(options);
    std::string message;
    if (const int s = game.open(message); s != 0) {
      std::fprintf(stderr, "session_memory: %s\n", message.c_str());
      return s;
    }
    game.engine().addModule(&counter);
    app::Driver driver(game);
    const double frameTime = options.frameTime;
    auto frames = [&](double seconds) {
      for (int n = static_cast<int>(seconds / frameTime + 0.5); n > 0; --n) game.step();
    };
    auto command = [&](const std::string& line) {
      const auto answer = driver.handle(line);
      if (!answer.value("ok", false))
        std::fprintf(stderr, "session_memory: %s: %s\n", line.c_str(), answer.dump().c_str());
      return answer.value("ok", false);
    };
    // Frames until the scene has been replaced `count` times in all, within a limit of game time.
    auto trace = [&](const char* when) {
      if (!a.traceLoads) return;
      auto st = status();
      std::printf("    %-8s frame %6lld  VmRSS %6.1f  VmHWM %6.1f  heap in use %6.1f\n", when,
                  static_cast<long long>(game.engine().time().frame), st["VmRSS"] / kMiB,
                  st["VmHWM"] / kMiB, heap().inUse / kMiB);
    };
    auto untilReplaced = [&](int count, double limit) {
      for (int n = static_cast<int>(limit / frameTime); n > 0 && counter.replaced < count; --n) {
        game.step();
        trace("loading");
      }
      for (int n = a.traceLoads ? 60 : 0; n > 0; --n) {
        game.step();
        trace("playing");
      }
      return counter.replaced >= count;
    };

    for (int n = static_cast<int>(15 / frameTime); n > 0 && game.engine().sceneName() != "MainMenu";
         --n)
      game.step();
    if (game.engine().sceneName() != "MainMenu") {
      std::fprintf(stderr, "session_memory: the menu never came\n");
      return 1;
    }
    frames(0.5);
    for (const char* button : {"openGaragePanel", "selectCar", "openLevelSelectionPanel"}) {
      command(std::string("press ") + button);
      frames(0.3);
    }
    // The peak so far (the splash and the menu), then each level's own from its load on.
    runPeak = menuPeak = status()["VmHWM"];
    const bool peaksReset = resetPeak();
    int expected = counter.replaced + 1;
    if (!command("press levelOpen 1") || !untilReplaced(expected, 30)) {
      std::fprintf(stderr, "session_memory: level 1 never came\n");
      return 1;
    }
    for (int i = 0; i < a.levels; ++i) {
      const int level = (i + a.start - 1) % a.cycle + 1;
      if (i > 0 && peaksReset) {
        runPeak = std::max(runPeak, status()["VmHWM"]);
        resetPeak();
      }
      if (i > 0 || level != 1) {
        // What Next and Restart do once their loading panel is up: the saved level, then the
        // level scene again, prepared in the background.
        command("set-int level " + std::to_string(level));
        expected = counter.replaced + 1;
        game.engine().loadSceneInBackground("GamePlay");
        if (!untilReplaced(expected, 30)) {
          std::fprintf(stderr, "session_memory: level %d (play %d) never came\n", level, i + 1);
          return 1;
        }
      }
      command("autopilot on");
      frames(a.seconds);
      // A moment of real time, as the last seconds of a level give: the scene change's freeing
      // and handing back, off the main loop, is done by then even headless, where frames fly.
      usleep(500 * 1000);
      LevelRow row;
      row.level = level;
      auto st = status();
      row.rss = st["VmRSS"];
      row.anon = st["RssAnon"];
      row.file = st["RssFile"];
      row.peak = st["VmHWM"];
      row.heap = heap();
      row.maps = mappings();
      if (game.renderer()) row.render = game.renderer()->memory();
#if defined(__GLIBC__)
      if (a.probeTrim) {
        const auto t0 = std::chrono::steady_clock::now();
        malloc_trim(0);
        row.trimMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        row.trimmed = row.rss - status()["VmRSS"];
      }
#endif
      rows.push_back(row);
      std::printf(
          "  play %2d  level %2d  VmRSS %6.1f MiB (peak %6.1f; anon %6.1f, files %5.1f)  heap in "
          "use %6.1f, free kept %5.1f  renderer %5.1f (static %5.1f, meshes %4.1f, textures %4.1f, "
          "font "
          "%4.1f)",
          i + 1, level, row.rss / kMiB, row.peak / kMiB, row.anon / kMiB, row.file / kMiB,
          row.heap.inUse / kMiB, row.heap.freeKept / kMiB,
          static_cast<double>(row.render.total()) / kMiB,
          static_cast<double>(row.render.staticBuffers) / kMiB,
          static_cast<double>(row.render.meshBuffers) / kMiB,
          static_cast<double>(row.render.textures) / kMiB,
          static_cast<double>(row.render.fontAtlas + row.render.cpuFontAtlas) / kMiB);
      if (game.renderer()) {
        const engine::RenderStats& rs = game.renderer()->stats();
        std::printf("  draws %d, dynamic %d (%d culled), triangles %lld", rs.drawCalls,
                    rs.dynamicObjects, rs.culled, rs.triangles);
      }
      if (a.probeTrim)
        std::printf("  trim gave back %5.1f in %.1f ms", row.trimmed / kMiB, row.trimMs);
      std::printf("\n");
      std::fflush(stdout);
    }
    lastReport = app::memoryReport(game.engine(), game.renderer());
    // A heap profiler then sees as leaked what the last level held.
    if (a.noTeardown) _exit(0);
  }
  double peak = runPeak;
  for (const LevelRow& r : rows) peak = std::max({peak, r.rss, r.peak});
  const LevelRow& first = rows.front();
  const LevelRow& last = rows.back();
  const double ratio = last.rss / first.rss;
  const LevelRow& highest =
      *std::max_element(rows.begin(), rows.end(), [](auto& x, auto& y) { return x.peak < y.peak; });
  std::printf("session: %zu levels, %.1f s of each, in the window", rows.size(), a.seconds);
  for (auto& g : a.game) std::printf(" %s", g.c_str());
  std::printf("\n");
  std::printf(
      "  VmRSS after level 1: %.1f MiB, after level %zu: %.1f MiB, ratio %.3f   goal <= %.2f: %s\n",
      first.rss / kMiB, rows.size(), last.rss / kMiB, ratio, kGoalRatio,
      ratio <= kGoalRatio ? "met" : "NOT met");
  std::printf("  peak VmHWM: %.1f MiB   goal < %.0f MiB: %s\n", peak / kMiB, kGoalPeakMiB,
              peak / kMiB < kGoalPeakMiB ? "met" : "NOT met");
  std::printf(
      "  the menu's peak %.1f MiB; the highest level's, load included: level %d, %.1f MiB\n",
      menuPeak / kMiB, highest.level, highest.peak / kMiB);
  // The levels differ in size (the last draws several times the triangles of the first), so the
  // session's own growth shows best as each level's last play against its first.
  double worst = 0;
  std::printf("  each level, its last play against its first (the session's own growth):");
  for (int level = 1; level <= a.cycle; ++level) {
    const LevelRow* once = nullptr;
    const LevelRow* again = nullptr;
    std::size_t firstPlay = 0, lastPlay = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].level == level) {
        if (!once) {
          once = &rows[i];
          firstPlay = i + 1;
        }
        again = &rows[i];
        lastPlay = i + 1;
      }
    if (once && again != once) {
      std::printf("  level %d (plays %zu, %zu) %.3f", level, firstPlay, lastPlay,
                  again->rss / once->rss);
      worst = std::max(worst, again->rss / once->rss);
    }
  }
  std::printf("\n");
  if (worst > 0)
    std::printf("  the largest of these: %.3f   goal <= %.2f: %s\n", worst, kGoalRatio,
                worst <= kGoalRatio ? "met" : "NOT met");
  // Where it goes, last level against first. The heap in use holds the game's objects and the
  // GL driver's own allocations alike (a software driver keeps every buffer, texture, compiled
  // program and the frame's binned triangles there); the renderer counts its own share. What is
  // resident beyond the heap in use is the allocator's free pages not yet handed back and the
  // driver's own mappings (its compiled code); the files are the libraries' pages, the driver's
  // compiler most of them. The allocator's free count includes pages already handed back, so it
  // is printed but not subtracted.
  auto mib = [](double v) { return v / kMiB; };
  auto print = [&](const char* what, const LevelRow& r) {
    std::printf(
        "  %s: VmRSS %.1f MiB = library files %.1f + heap in use %.1f (the renderer's own "
        "%.1f) + other anonymous %.1f; the allocator counts %.1f free\n",
        what, mib(r.rss), mib(r.file), mib(r.heap.inUse),
        mib(static_cast<double>(r.render.total())), mib(r.anon - r.heap.inUse),
        mib(r.heap.freeKept));
  };
  print("first level", first);
  print("last level", last);
  auto byMapping = [&](const char* what, const LevelRow& r) {
    std::printf(
        "  %s by mapping: the GL driver's compiler (libLLVM) %.1f, the driver %.1f, other "
        "libraries %.1f, main heap %.1f, other anonymous (arenas, stacks, the driver's maps) "
        "%.1f, shared %.1f\n",
        what, mib(r.maps.llvm), mib(r.maps.driver), mib(r.maps.files), mib(r.maps.heap),
        mib(r.maps.anon), mib(r.maps.shmem));
  };
  byMapping("first level", first);
  byMapping("last level", last);
  std::printf("  %s\n", lastReport.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Args args = parseArgs(argc, argv);
  if (!std::getenv("DISPLAY") && !std::getenv("TAXI_BENCH_XVFB")) {
    // No display: the same command again on a virtual one.
    setenv("TAXI_BENCH_XVFB", "1", 1);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> cmd = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self};
    for (int i = 1; i < argc; ++i) cmd.push_back(argv[i]);
    std::vector<char*> cargv;
    for (auto& c : cmd) cargv.push_back(c.data());
    cargv.push_back(nullptr);
    execvp("xvfb-run", cargv.data());
    std::printf("session_memory: no display and no xvfb-run (./dev deps installs it); skipped\n");
    return 0;
  }
  return run(args);
}
