// level_start_compare: a headless level start (`taxi --headless --scene GamePlay`, to its first
// frame) in a game of twenty levels against the same start in a game of three. The level scene
// holds every level, but only the one played should be built: adding levels must not make a level
// slower to start (goal: within 1.1x).
//
// Both sides play level 1 from content folders of their own, made here: each has the shipped
// scenes/ and assets/ (linked, not copied) but its own scenes/levels/, where level N is the shipped
// level ((N - 1) mod the shipped count) + 1, and its own level scene listing N levels, made from
// the shipped one. So the twenty-level side works whether or not twenty levels have been written
// yet. Each start is a child process timed from fork to exit; the sides take turns, the order
// swapping each round, after one warm-up round that is not counted.
//
//   level_start_compare [--runs N]      (default 7, at least 3)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/Compare.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

int shippedLevels(const fs::path& scenes) {
  int n = 0;
  while (fs::exists(scenes / "levels" / ("level" + std::to_string(n + 1) + ".json"))) ++n;
  return n;
}

// The level scene with `levels` levels in place of the shipped ones: the loader's arrays and the
// entries of "Levels" are rewritten after the pattern of the shipped level 1's.
json levelSceneWith(const fs::path& scenes, int levels) {
  json doc = json::parse(std::ifstream(scenes / "gameplay.json"));
  for (auto& o : doc["objects"]) {
    if (o.value("name", "") == "Levels") {
      const json first = o["children"][0];
      o["children"] = json::array();
      for (int i = 1; i <= levels; ++i) {
        json e = first;
        e["include"] = "levels/level" + std::to_string(i) + ".json";
        if (e.contains("name")) e["name"] = "Level" + std::to_string(i);
        o["children"].push_back(e);
      }
    }
    if (o.value("name", "") == "Levelloading") {
      auto& fields = o["components"][0]["fields"];
      fields["Levels"] = json::array();
      fields["startCubes"] = json::array();
      for (int i = 1; i <= levels; ++i) {
        fields["Levels"].push_back("Levels/Level" + std::to_string(i));
        fields["startCubes"].push_back("Levels/Level" + std::to_string(i) + "/Start");
      }
    }
  }
  return doc;
}

// A content folder whose game holds `levels` levels; returns it.
fs::path contentWith(const fs::path& root, const fs::path& into, int levels) {
  const fs::path scenes = root / "scenes";
  fs::create_directories(into / "scenes" / "levels");
  fs::create_directory_symlink(root / "assets", into / "assets");
  for (auto& e : fs::directory_iterator(scenes)) {
    const auto name = e.path().filename();
    if (name == "levels" || name == "gameplay.json") continue;
    if (e.is_directory())
      fs::create_directory_symlink(e.path(), into / "scenes" / name);
    else
      fs::create_symlink(e.path(), into / "scenes" / name);
  }
  const int shipped = shippedLevels(scenes);
  for (int i = 1; i <= levels; ++i)
    fs::create_symlink(
        scenes / "levels" / ("level" + std::to_string((i - 1) % shipped + 1) + ".json"),
        into / "scenes" / "levels" / ("level" + std::to_string(i) + ".json"));
  std::ofstream(into / "scenes" / "gameplay.json") << levelSceneWith(scenes, levels).dump(1);
  return into;
}

struct Side {
  const char* name;
  std::vector<std::string> args;
  std::vector<double> seconds = {};
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::runsFromArgs(argc, argv, 7);
  const testsupport::TempFolder work("level-start");
  const fs::path root = TAXI_SOURCE_DIR;
  auto start = [&](int levels) {
    const std::string n = std::to_string(levels);
    return std::vector<std::string>{TAXI_EXE,
                                    "--headless",
                                    "--scene",
                                    "GamePlay",
                                    "--exit-after-first-frame",
                                    "--content",
                                    contentWith(root, work / ("content" + n), levels).string(),
                                    "--data-dir",
                                    (work / ("data" + n)).string()};
  };
  Side sides[2] = {{"twenty levels", start(20)}, {"three levels", start(3)}};
  for (int round = -1; round < runs; ++round)
    for (int k = 0; k < 2; ++k) {
      Side& side = sides[(k + round + 1) % 2];
      const fs::path log = work / "child.log";
      const double s = bench::runOnce(side.args, log);
      if (s < 0) {
        std::printf("level_start_compare: %s did not start: %s\n", side.name,
                    bench::lastLine(log).c_str());
        return 1;
      }
      if (round >= 0) side.seconds.push_back(s);
    }
  std::printf("headless level start, fork to exit, %d runs a side\n", runs);
  bench::print(bench::fromRuns("level 1 in a game of twenty levels against three", sides[0].seconds,
                               sides[1].seconds),
               sides[0].name, sides[1].name, 1.1, "ms", 1e3);
  return 0;
}
