// Shared pieces of the engine core tests: a journal that recording scripts and modules write
// "name:hook" lines to, a script that records every call it gets (and runs an action a test
// hangs on a hook), a platform that keeps its log lines, and the fixture folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Script.h"
#include "engine/platform/Platform.h"

namespace coretest {

using Lines = std::vector<std::string>;

// Every line written since the last take(), in order.
void note(const std::string& line);
Lines take();

// Records "name:hook" for each call. A test hangs extra work on "name:hook" with act(); the
// action runs after the line is written. Its ops are what delayed calls and buttons reach.
class Rec : public engine::Script {
  TAXI_COMPONENT(Rec)

 public:
  std::string note;
  engine::Ref<engine::SceneObject> peer;
  engine::Ref<Rec> buddy;
  int number = 0;
  std::string noteAtCreate;  // what the field held when onCreate ran

  static void act(const std::string& nameHook, std::function<void(Rec&)> fn);
  static void clearActions();

  void onCreate() override;
  void onSceneStart() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onFocus(bool hasFocus) override;

  // Operations (delayed calls, button bindings).
  void alpha();
  void beta();
  void gamma();
  void pick(int n);

  // The script services, opened up for tests.
  void later(void (Rec::*op)(), double seconds) { schedule(op, seconds); }
  void run(engine::Routine r) { startRoutine(std::move(r)); }
  void keep() { keepAcrossScenes(); }
  void cancelAll() { cancelScheduled(); }

 private:
  void hook(const char* name);
  static std::map<std::string, std::function<void(Rec&)>>& actions();
};

// A routine that writes "label@frame" every frame until its object stops it.
engine::Routine ticker(std::string label);

// A Platform that answers nothing interesting and keeps every log line ("error: " for errors).
class CapturePlatform : public engine::Platform {
 public:
  engine::Reachability reachability() override { return engine::Reachability::wifi; }
  int systemMemoryMB() override { return 4096; }
  void setScreenNeverSleeps(bool) override {}
  bool screenNeverSleeps() override { return false; }
  void openURL(const std::string&) override {}
  void quit() override {}
  bool quitRequested() override { return false; }
  void vibrate(int, float) override {}
  SysTime now() override { return SysTime{}; }
  int utcOffsetMinutes() override { return 0; }
  void logInfo(const std::string& line) override { lines.push_back(line); }
  void logError(const std::string& line) override { lines.push_back("error: " + line); }
  Lines errors() const;
  Lines lines;
};

// Writes "fixed", "late", "render" and "replaced" to the journal from the module steps.
class RecModule : public engine::EngineModule {
 public:
  void fixedStep(double) override { note("fixed"); }
  void lateFrame() override { note("late"); }
  void render() override { note("render"); }
  void sceneReplaced() override { note("replaced"); }
};

// tests/fixtures/scenes
std::filesystem::path fixtures();

// A scene description from JSON text, as if read from `file`.
engine::SceneDesc sceneFrom(const std::string& text, const std::string& file = "mem/test.json");

// Each test gets a fresh engine over a capturing platform, an empty journal and no actions.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;

  // Loads a scene given as JSON text (creations and enables run now).
  void load(const std::string& text) { engine.replaceScene(sceneFrom(text)); }
  Rec& rec(const std::string& path);
  void frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) engine.runFrame(dt);
  }

  CapturePlatform platform;
  engine::Engine engine{engine::EngineServices{&platform, nullptr, nullptr}};
};

}  // namespace coretest
