// Peak memory of a level: the game as a child process (build/taxi --driver), taken from the menu's
// level button into level 1 and left running there for a few seconds, its peak resident size
// read from wait4 (ru_maxrss, the same figure as VmHWM). In the window (under a virtual display),
// at 4x multisampling and at the game's default, and headless; against a bare SDL2 + GL window of
// the same size and multisampling that only clears and swaps (this program run with --bare-window),
// the floor any game window starts from. The game's --report-memory line from the window run is
// printed as a table: where the memory goes.
//
//   memory [--runs N] [game flags]      ./dev bench runs it with no arguments
//
// Needs a display for the window runs: without one it runs itself again under xvfb-run.
#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Compare.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;
// The window's goal is 150 MiB; the headless one stays the 40 MB it was set at.
constexpr double kGoalWindowBytes = 150.0 * kMiB, kGoalHeadlessBytes = 40e6;

// A window of the game's size and multisampling, cleared and swapped for two seconds.
int bareWindow(int samples) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                   720, SDL_WINDOW_OPENGL);
  if (!w) return 1;
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) return 1;
  for (int i = 0; i < 120; ++i) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    glClearColor(0.2f, 0.3f, 0.4f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    SDL_Delay(16);
  }
  SDL_GL_DeleteContext(c);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

struct Child {
  long long peakBytes = 0;
  int status = -1;
  std::string err, out;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv with `input` on its standard input; its peak resident size from wait4.
Child runChild(const std::vector<std::string>& argv, const std::string& input) {
  Child r;
  const testsupport::TempFolder dir("taxi-memory");
  const fs::path in = dir / "in", out = dir / "out", err = dir / "err";
  std::ofstream(in) << input;
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// The player's way into level 1, then a few seconds of it, through the driver.
const char* const kLevelCommands =
    "wait 3.1\n"
    "press openGaragePanel\nwait 0.3\n"
    "press selectCar\nwait 0.3\n"
    "press openLevelSelectionPanel\nwait 0.3\n"
    "press levelOpen 1\n"
    "wait 6\n"
    "wait 4\n"
    "scene\n"
    "quit\n";

struct Side {
  std::string name;
  std::vector<double> peaks;  // bytes, one a run
  std::string report;         // the last run's --report-memory line
};

bool reportFlag = true;  // --report-memory: older builds lack it

bool gameRun(const fs::path& taxi, std::vector<std::string> flags, Side& side) {
  const testsupport::TempFolder data("taxi-memory-data");
  std::vector<std::string> argv = {taxi.string(),        "--driver",    "--data-dir",
                                   data.path().string(), "--log-level", "error"};
  if (reportFlag) argv.push_back("--report-memory");
  argv.insert(argv.end(), flags.begin(), flags.end());
  const Child c = runChild(argv, kLevelCommands);
  if (c.status != 0 || c.out.find("\"GamePlay\"") == std::string::npos) {
    std::fprintf(stderr, "memory: %s did not reach the level (status %d)\n%s\n", side.name.c_str(),
                 c.status, c.err.c_str());
    return false;
  }
  side.peaks.push_back(static_cast<double>(c.peakBytes));
  if (auto at = c.err.rfind("[memory]"); at != std::string::npos)
    side.report = c.err.substr(at, c.err.find('\n', at) - at);
  return true;
}

std::map<std::string, std::string> fields(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream in(line);
  std::string word;
  while (in >> word)
    if (auto eq = word.find('='); eq != std::string::npos)
      out[word.substr(0, eq)] = word.substr(eq + 1);
  return out;
}

double number(const std::map<std::string, std::string>& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? 0 : std::atof(it->second.c_str());
}

void printReport(const Side& side) {
  if (side.report.empty()) return;
  const auto f = fields(side.report);
  std::printf("where the memory goes (%s, scene %s, at exit)\n", side.name.c_str(),
              f.count("scene") ? f.at("scene").c_str() : "?");
  auto row = [&](const char* what, const char* key) {
    if (f.count(key)) std::printf("  %-44s %9.2f MiB\n", what, number(f, key) / kMiB);
  };
  row("GL: merged static batches", "gl.static");
  row("GL: built-in shapes and renderers' own meshes", "gl.meshes");
  row("GL: stream buffers (shadows, UI)", "gl.stream");
  row("GL: textures (mipmaps included)", "gl.textures");
  row("GL: font atlas", "gl.font");
  row("CPU: renderers' own meshes kept", "cpu.meshes");
  row("CPU: font atlas pixels and font file kept", "cpu.font");
  row("CPU: mesh data in the scene's renderers", "meshData");
  std::printf(
      "  objects %s (%s active), components %s, mesh renderers %s, textures %s, "
      "static batches %s, atlas %s\n",
      f.count("objects") ? f.at("objects").c_str() : "?",
      f.count("activeObjects") ? f.at("activeObjects").c_str() : "?",
      f.count("components") ? f.at("components").c_str() : "?",
      f.count("meshRenderers") ? f.at("meshRenderers").c_str() : "?",
      f.count("textureCount") ? f.at("textureCount").c_str() : "-",
      f.count("staticBatches") ? f.at("staticBatches").c_str() : "-",
      f.count("atlas") ? f.at("atlas").c_str() : "-");
  // The parts: objects / active objects / mesh-data bytes of each big subtree.
  for (auto& [k, v] : f)
    if (k.rfind("part:", 0) == 0) {
      long long objects = 0, active = 0, components = 0, bytes = 0;
      std::sscanf(v.c_str(), "%lld/%lld/%lld/%lld", &objects, &active, &components, &bytes);
      std::printf("  %-24s %6lld objects (%lld active), %6lld components, mesh data %.2f MiB\n",
                  k.c_str() + 5, objects, active, components, static_cast<double>(bytes) / kMiB);
    }
}

void printSide(const Side& s, double goal) {
  const bench::Spread p = bench::spreadOf(s.peaks);
  std::printf("  %-40s %8.1f / %8.1f / %8.1f MiB", s.name.c_str(), p.min / kMiB, p.median / kMiB,
              p.max / kMiB);
  if (goal == kGoalWindowBytes)
    std::printf("   goal < %.0f MiB: %s", goal / kMiB, p.max < goal ? "met" : "NOT met");
  else if (goal > 0)
    std::printf("   goal < %.0f MB: %s", goal / 1e6, p.max < goal ? "met" : "NOT met");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--bare-window") == 0) return bareWindow(std::atoi(argv[i + 1]));

  const fs::path self = fs::read_symlink("/proc/self/exe");
  if (!std::getenv("DISPLAY") && !std::getenv("TAXI_BENCH_XVFB")) {
    setenv("TAXI_BENCH_XVFB", "1", 1);
    std::vector<std::string> cmd = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", self.string()};
    for (int i = 1; i < argc; ++i) cmd.push_back(argv[i]);
    std::vector<char*> cargv;
    for (auto& c : cmd) cargv.push_back(c.data());
    cargv.push_back(nullptr);
    execvp("xvfb-run", cargv.data());
    std::printf("memory: no display and no xvfb-run (./dev deps installs it); skipped\n");
    return 0;
  }
  const int runs = bench::runsFromArgs(argc, argv, 3);
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs") {
      ++i;
    } else if (a.rfind("--benchmark", 0) != 0) {
      extra.push_back(a);
    }
  }
  const fs::path taxi = self.parent_path().parent_path() / "taxi";
  if (!fs::exists(taxi)) {
    std::fprintf(stderr, "memory: %s is not built\n", taxi.c_str());
    return 1;
  }
  // The start-up work adds --msaa; without it the game's window is always 4x.
  const Child help = runChild({taxi.string(), "--help"}, "");
  const bool hasMsaa = help.out.find("--msaa") != std::string::npos;
  reportFlag = help.out.find("--report-memory") != std::string::npos;

  std::vector<Side> sides;
  std::vector<std::vector<std::string>> flags;
  auto add = [&](std::string name, std::vector<std::string> f) {
    f.insert(f.end(), extra.begin(), extra.end());
    sides.push_back({std::move(name), {}, {}});
    flags.push_back(std::move(f));
  };
  if (hasMsaa) {
    add("window, 4x multisampling", {"--msaa", "4"});
    add("window, the default multisampling", {});
  } else {
    add("window (4x multisampling)", {});
  }
  add("headless", {"--headless"});
  Side bare4{"bare SDL2 + GL window, 4x", {}, {}}, bare0{"bare SDL2 + GL window, none", {}, {}};

  for (int r = 0; r < runs; ++r) {
    for (std::size_t s = 0; s < sides.size(); ++s)
      if (!gameRun(taxi, flags[s], sides[s])) return 1;
    for (auto [side, samples] : {std::pair{&bare4, 4}, std::pair{&bare0, 0}}) {
      const Child c = runChild({self.string(), "--bare-window", std::to_string(samples)}, "");
      if (c.status == 0) side->peaks.push_back(static_cast<double>(c.peakBytes));
    }
  }

  std::printf(
      "peak resident memory, level 1 from the menu's level button (%d runs; min / median "
      "/ max)\n",
      runs);
  for (const Side& s : sides)
    printSide(s, s.name == "headless" ? kGoalHeadlessBytes : kGoalWindowBytes);
  printSide(bare4, 0);
  printSide(bare0, 0);
  const double floor4 = bench::spreadOf(bare4.peaks).median;
  std::printf("  the game above the bare 4x window: %.1f MiB\n",
              (bench::spreadOf(sides[0].peaks).median - floor4) / kMiB);
  std::fflush(stdout);
  printReport(sides[0]);
  return 0;
}
