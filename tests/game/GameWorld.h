// GameWorld: a headless game for one test. A controlled platform, a fresh save file and analytics
// store in a temporary folder, a counting audio backend and an engine with the game's classes
// registered. Scenes come from JSON written in the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/store/SavedState.h"
#include "game/Registration.h"
#include "sdk/analytics/Analytics.h"
#include "tests/support/TempFolder.h"

namespace gametest {

namespace fs = std::filesystem;
using json = nlohmann::json;

class GameWorld {
 public:
  GameWorld()
      : save(folder_ / "save.db", [this](const std::string& l) { platform.logError(l); }),
        audio(backend) {
    game::registerTypes();
    sdk::Analytics::initialize(folder_.path(), [this] { return platform.now(); });
    engine = std::make_unique<engine::Engine>(engine::EngineServices{&platform, &save, &audio});
  }
  ~GameWorld() {
    engine.reset();
    sdk::Analytics::shutdown();
  }

  // Replaces the scene with the objects given ({"objects": [...]}).
  void load(const json& objects, const std::string& name = "Test") {
    json doc = {{"scene", name}, {"objects", objects}};
    engine->replaceScene(engine::parseScene(doc, folder_ / (name + ".json")));
  }
  // A scene list of files written into the folder: name -> objects.
  void sceneList(const std::vector<std::pair<std::string, json>>& scenes) {
    std::vector<engine::SceneEntry> list;
    for (auto& [name, objects] : scenes) {
      const fs::path file = folder_ / (name + ".json");
      std::ofstream(file) << json{{"scene", name}, {"objects", objects}}.dump();
      list.push_back({name, file});
    }
    engine->setSceneList(list);
  }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) {
      platform.advance(dt);
      engine->runFrame(dt);
    }
  }
  // Frames until game time reaches `seconds` (at 60 frames a second).
  void runUntil(double seconds) {
    while (engine->time().time + 1e-9 < seconds) frames(1);
  }
  int countObjects(const std::string& name) const {
    int n = 0;
    engine->forEachObject([&](engine::SceneObject& o) { n += o.name == name; });
    return n;
  }
  engine::SceneObject& object(const std::string& path) const {
    auto* o = engine->find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

 private:
  testsupport::TempFolder folder_;  // made first, removed last

 public:
  engine::ControlledPlatform platform;
  engine::SavedState save;
  engine::NullAudioBackend backend;
  engine::AudioSystem audio;
  std::unique_ptr<engine::Engine> engine;
};

#ifdef TAXI_SOURCE_DIR
// The project's source tree, where the shipped scenes and assets are.
inline fs::path sourceDir() { return fs::path(TAXI_SOURCE_DIR); }

// The shipped levels, 1 to the number of the level loader's Levels in scenes/gameplay.json.
inline std::vector<int> shippedLevels() {
  std::ifstream in(sourceDir() / "scenes/gameplay.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  for (auto& o : scene["objects"])
    for (auto& c : o.value("components", nlohmann::json::array()))
      if (c["type"] == "Levelloading") {
        std::vector<int> out;
        for (int i = 1; i <= int(c["fields"]["Levels"].size()); ++i) out.push_back(i);
        return out;
      }
  throw std::runtime_error("gameplay.json has no Levelloading");
}

// Starts the shipped level scene on level `level` with the first car, as the level button does,
// and runs its first frame.
inline void startShippedLevel(GameWorld& w, int level) {
  w.engine->setSceneList(engine::loadSceneList(sourceDir() / "scenes/scenes.json"));
  w.save.setInt("level", level);
  w.save.setInt("player", 1);
  w.engine->start("GamePlay");
  w.frames(1);
}

// The generated city a shipped level is played on (several levels share a district's city): the
// name of the scenery its level file includes, e.g. "level1" or "centre".
inline std::string cityOf(int level) {
  std::ifstream in(sourceDir() / "scenes/levels" / ("level" + std::to_string(level) + ".json"));
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (auto& o : doc["objects"])
    for (auto& c : o.value("children", nlohmann::json::array())) {
      const std::string include = c.value("include", "");
      if (include.rfind("../scenery/", 0) == 0) return fs::path(include).stem().string();
    }
  throw std::runtime_error("level " + std::to_string(level) + " includes no scenery");
}
#endif

}  // namespace gametest
