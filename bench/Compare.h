// Side-by-side timing for the comparison benchmarks (bench/*_compare.cpp).
//
// Two sides, A (ours) and B (the raw library or a bare program), are timed in one process in
// rounds: each run times a batch of A and a batch of B, the order swapping from run to run so that
// neither side always gets the warmer cache or the quieter moment. A figure is the min / median /
// max over the runs, and the ratio is taken run by run (A of run r over B of run r), so a noisy
// moment that slows both sides does not show as a change in the ratio.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

struct Comparison {
  std::string name;
  std::vector<double> a, b;  // seconds per call of each side, one value per run
  Spread aSpread() const { return spreadOf(a); }
  Spread bSpread() const { return spreadOf(b); }
  Spread ratio() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (b[i] > 0) r.push_back(a[i] / b[i]);
    return spreadOf(r);
  }
};

// Seconds per call of fn over `calls` calls.
inline double timeCalls(const std::function<void()>& fn, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Runs `runs` rounds of `calls` calls of each side, alternating which side goes first. A warm-up
// batch of each side runs before the first round and is not counted.
inline Comparison compare(std::string name, const std::function<void()>& a,
                          const std::function<void()>& b, int runs, int calls) {
  Comparison c{std::move(name), {}, {}};
  timeCalls(a, std::max(1, calls / 4));
  timeCalls(b, std::max(1, calls / 4));
  for (int r = 0; r < runs; ++r) {
    if (r % 2 == 0) {
      c.a.push_back(timeCalls(a, calls));
      c.b.push_back(timeCalls(b, calls));
    } else {
      c.b.push_back(timeCalls(b, calls));
      c.a.push_back(timeCalls(a, calls));
    }
  }
  return c;
}

// Two sides measured elsewhere (child processes, say), one value per run for each.
inline Comparison fromRuns(std::string name, std::vector<double> a, std::vector<double> b) {
  return Comparison{std::move(name), std::move(a), std::move(b)};
}

// One line per comparison: both sides' min / median / max in `unit` (scaled from seconds by
// `scale`), the ratio's min / median / max, and whether the median ratio meets the goal (when one
// is given).
inline void print(const Comparison& c, const char* aName, const char* bName, double goal = 0,
                  const char* unit = "us", double scale = 1e6) {
  const Spread a = c.aSpread(), b = c.bSpread(), r = c.ratio();
  std::printf("%s (%zu runs)\n", c.name.c_str(), c.a.size());
  std::printf("  %-28s %10.2f / %10.2f / %10.2f %s\n", aName, a.min * scale, a.median * scale,
              a.max * scale, unit);
  std::printf("  %-28s %10.2f / %10.2f / %10.2f %s\n", bName, b.min * scale, b.median * scale,
              b.max * scale, unit);
  std::printf("  %-28s %10.3f / %10.3f / %10.3f", "ratio (min / median / max)", r.min, r.median,
              r.max);
  if (goal > 0) std::printf("   goal <= %.2f: %s", goal, r.median <= goal ? "met" : "NOT met");
  std::printf("\n");
  std::fflush(stdout);
}

// The number of runs: --runs N on the command line (default 5, at least 3). Other arguments
// (./dev bench passes Google Benchmark's) are ignored.
inline int runsFromArgs(int argc, char** argv, int fallback = 5) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) return std::max(3, std::atoi(argv[i + 1]));
  return fallback;
}

inline bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

}  // namespace bench
