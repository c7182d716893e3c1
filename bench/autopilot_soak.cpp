// The long session, headless: `taxi --headless --autopilot --levels 100` plays a hundred levels in
// a row in one release process (every level of the game in turn, from the first again after the
// last), and the process's resident size is read as each level completes. A session that grows
// level after level is a leak or a cache that only grows, even when no level is heavy.
//
// Printed: VmRSS after each tenth level, then after the 10th and the 100th against each other
// (the goal: within 5%), and the same level's first and last play beside it (the levels differ
// in size, so that pair shows the session's own growth best).
//
//   autopilot_soak [--levels N] [taxi flags such as --car 1]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

constexpr double kGoalRatio = 1.05;

// VmRSS of a process, in KiB; 0 once it is gone.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct Play {
  int level = 0;
  long rss = 0;  // KiB, as the level completed
};

}  // namespace

int main(int argc, char** argv) {
  int levels = 100;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--levels" && i + 1 < argc)
      levels = std::max(10, std::atoi(argv[++i]));
    else
      extra.push_back(a);
  }
  const testsupport::TempFolder data;
  int out[2];
  if (pipe(out) != 0) return 1;
  std::vector<std::string> args{
      TAXI_EXE,     "--headless",         "--autopilot", "--levels", std::to_string(levels),
      "--data-dir", data.path().string(), "--log-level", "warn"};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    std::vector<char*> argv2;
    for (auto& s : args) argv2.push_back(s.data());
    argv2.push_back(nullptr);
    execv(TAXI_EXE, argv2.data());
    _exit(127);
  }
  close(out[1]);
  std::FILE* lines = fdopen(out[0], "r");
  std::vector<Play> plays;
  int current = 0;
  char buf[512];
  while (std::fgets(buf, sizeof buf, lines)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    int level = 0;
    char word[16] = {};
    if (std::sscanf(line.c_str(), "level %d %15[a-z]:", &level, word) == 2 &&
        std::string(word) == "started")
      current = level;
    if (std::string(word) != "completed") {
      if (line.find("failed") != std::string::npos) std::printf("  %s\n", line.c_str());
      continue;
    }
    plays.push_back({current, residentKiB(pid)});
    if (plays.size() % 10 == 0 || plays.size() == 1)
      std::printf("  play %3zu  level %2d  VmRSS %7.1f MiB\n", plays.size(), current,
                  static_cast<double>(plays.back().rss) / 1024.0);
    std::fflush(stdout);
  }
  std::fclose(lines);
  int status = 0;
  waitpid(pid, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("autopilot soak: %zu of %d levels played headless, exit status %d\n", plays.size(),
              levels, code);
  if (static_cast<int>(plays.size()) < levels || code != 0) {
    std::printf("  the session did not play every level: NOT met\n");
    return 1;
  }
  const Play& tenth = plays[9];
  const Play& last = plays.back();
  const double ratio = static_cast<double>(last.rss) / static_cast<double>(tenth.rss);
  std::printf(
      "  VmRSS after the 10th level (level %d): %.1f MiB, after the %zuth (level %d): %.1f MiB, "
      "ratio %.3f   goal <= %.2f: %s\n",
      tenth.level, static_cast<double>(tenth.rss) / 1024.0, plays.size(), last.level,
      static_cast<double>(last.rss) / 1024.0, ratio, kGoalRatio,
      ratio <= kGoalRatio ? "met" : "NOT met");
  // The last level's first play after the 10th against its last one: the same content.
  for (const Play& p : plays)
    if (&p > &tenth && p.level == last.level && &p != &last) {
      std::printf("  level %d, first play after the 10th %.1f MiB, last %.1f MiB, ratio %.3f\n",
                  p.level, static_cast<double>(p.rss) / 1024.0,
                  static_cast<double>(last.rss) / 1024.0,
                  static_cast<double>(last.rss) / static_cast<double>(p.rss));
      break;
    }
  return ratio <= kGoalRatio ? 0 : 1;
}
