// Engine: the main loop, time, scenes, delayed calls, routines and the lifecycle of components.
//
// One Engine per process (tests make one per case). The app owns it, hands it the platform, the
// saved state and the audio backend, and calls runFrame() once per frame. Scripts reach it with
// Engine::current() or object().engine(). The order of one frame is written down in
// docs/frame-order.md and locked by a test.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Platform;
class SavedState;
class AudioSystem;
class Input;
class Script;
struct SceneDesc;

struct Time {
  double time = 0;               // game time since launch (scaled)
  double deltaTime = 0;          // this frame's game time
  double unscaledDeltaTime = 0;  // this frame's real time
  double realtime = 0;           // real time since launch; runs whatever the time scale
  double timeScale = 1;          // 0 freezes game time, physics, delayed calls and game-time waits
  uint64_t frame = 0;            // frames begun since launch
};

struct SceneEntry {
  std::string name;
  std::filesystem::path file;
};

// A scene file that cannot be used: its path, the place in it and the reason.
struct SceneFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parts of the engine that later layers plug in (physics, cameras, rendering).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void input() {}                   // step 1, after posted calls: read the devices
  virtual void fixedStep(double /*dt*/) {}  // step 2, at a fixed rate of game time
  virtual void lateFrame() {}               // step 6
  virtual void render() {}                  // step 8
  virtual void sceneReplaced() {}           // after the old scene is gone, before the new is built
};

struct EngineServices {
  Platform* platform = nullptr;
  SavedState* savedState = nullptr;
  AudioSystem* audio = nullptr;
  Input* input = nullptr;
};

class Engine {
 public:
  explicit Engine(EngineServices services);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (the last one constructed and not yet destroyed).
  static Engine& current();
  static bool exists();

  Platform& platform() const;
  SavedState& savedState() const;
  AudioSystem& audio() const;
  Input& input() const;
  bool hasInput() const { return services_.input != nullptr; }
  void addModule(EngineModule* m) { modules_.push_back(m); }
  // The plugged-in module of a kind (the physics world, the renderer); null when absent.
  template <class T>
  T* module() const {
    for (auto* m : modules_)
      if (auto* t = dynamic_cast<T*>(m)) return t;
    return nullptr;
  }
  void removeModule(EngineModule* m);

  // ---- time ----
  const Time& time() const { return time_; }
  void setTimeScale(double s) { time_.timeScale = s < 0 ? 0 : s; }
  static constexpr double fixedStep = 1.0 / 60.0;

  // ---- scenes ----
  void setSceneList(std::vector<SceneEntry> list) { sceneList_ = std::move(list); }
  const std::vector<SceneEntry>& sceneList() const { return sceneList_; }
  // Loads a scene of the list at once, before any frame (launch). Throws SceneFileError.
  void start(const std::string& name);
  // Replaces the scene at the end of the current frame (step 7).
  void loadScene(const std::string& name);
  void loadScene(int position);
  // Prepares the scene off the main loop; it replaces the current one at the start of a later
  // frame, the current scene running until then.
  void loadSceneInBackground(const std::string& name);
  void loadSceneInBackground(int position);
  bool sceneChangePending() const;
  float loadProgress() const { return loadProgress_.load(); }
  const std::string& sceneName() const { return sceneName_; }
  // Headless runs wait for a background preparation at the next frame so that runs repeat
  // exactly; the window keeps drawing frames meanwhile.
  void setDeterministicLoads(bool on) { deterministicLoads_ = on; }

  // Replaces the scene with one built from a description (tests, the loader).
  void replaceScene(const SceneDesc& desc);
  // Building a scene in code (tests): openScene() clears the scene, createObject() adds objects
  // that are not in play yet, playScene() runs their creations and enables.
  void openScene(const std::string& name);
  SceneObject& createObject(const std::string& name, SceneObject* parent = nullptr);
  void playScene();

  // ---- the frame ----
  void runFrame(double realSeconds);
  void queueFocus(bool hasFocus);
  // Thread-safe: runs fn on the main thread at the next frame (step 1).
  void postToMain(std::function<void()> fn);

  // ---- finding things ----
  // Top-level objects: long-lived ones first, then the scene's, in order. Kept by the engine:
  // valid until the next object is created, destroyed or kept across scenes, or the scene changes.
  const std::vector<SceneObject*>& roots() const;
  SceneObject* find(std::string_view path) const;
  // The live component of a class: the first active-and-enabled one, else the first one at all.
  Component* findComponent(const std::string& typeName) const;
  std::vector<Component*> findComponents(const std::string& typeName, bool activeOnly) const;
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;
  // Moves on whenever an object or component is added, destroyed or moved in the tree: what
  // was looked up along the tree before holds while it stays the same.
  uint64_t treeVersion() const { return treeVersion_; }
  // How often the list of live scripts was rebuilt from the tree (benchmarks watch it).
  uint64_t scriptListBuilds() const { return scriptListBuilds_; }

  // One tagged line to the platform's error log (or standard error without a platform).
  void logError(const std::string& line) const;
  void logInfo(const std::string& line) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Script;

  struct DelayedCall {
    uint64_t seq;
    double due;
    std::weak_ptr<Component> owner;
    std::function<void()> fn;
  };
  struct RoutineEntry {
    Routine::Handle handle;
    std::weak_ptr<Component> owner;
    bool cancelled = false;
    bool running = false;
  };
  struct PendingLoad {
    int position = -1;
    bool background = false;
    std::shared_future<std::shared_ptr<SceneDesc>> prepared;
    uint64_t requestFrame = 0;
  };

  // lifecycle
  void objectActivated(SceneObject& root);
  void objectDeactivated(SceneObject& root);
  void componentAttached(Component& c);
  void componentEnabledChanged(Component& c);
  void destroyObject(SceneObject& o);
  void enable(Component& c);
  void disable(Component& c);
  template <class Fn>
  void call(Component& c, const char* hook, Fn&& fn);
  void runStarts();
  void runFrames();
  void runDelayedCalls();
  void runRoutines();
  void stopRoutinesOfInactive();
  void collectGarbage();
  void enterPlay(const std::vector<SceneObject*>& roots);
  // The live scripts in scene order, rebuilt from the tree after a change (treeChanged,
  // liveChanged); the frame and focus steps walk it instead of the whole scene.
  const std::vector<Script*>& liveScripts();
  void treeChanged() {
    ++treeVersion_;
    rootsDirty_ = true;
    liveScriptsDirty_ = true;
  }
  void liveChanged(const Component& c);

  // scripts' services
  void schedule(Component& owner, std::function<void()> fn, double seconds);
  void cancelScheduled(Component& owner);
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(Component& owner);
  void keepAcrossScenes(SceneObject& o);

  // scenes
  int positionOf(const std::string& name) const;
  void requestLoad(int position, bool background);
  void applyPendingLoad(bool atFrameStart);
  void replaceWith(const SceneDesc& desc, const std::string& name);
  void destroyScene();

  EngineServices services_;
  std::vector<EngineModule*> modules_;
  Time time_;
  double fixedAccumulator_ = 0;
  std::vector<SceneEntry> sceneList_;
  std::string sceneName_;
  std::vector<std::shared_ptr<SceneObject>> sceneRoots_;
  std::vector<std::shared_ptr<SceneObject>> longLived_;
  std::vector<std::shared_ptr<SceneObject>> graveyard_;
  mutable std::vector<SceneObject*> roots_;
  mutable bool rootsDirty_ = true;
  std::vector<Script*> liveScripts_;
  bool liveScriptsDirty_ = true;
  uint64_t scriptListBuilds_ = 0;
  uint64_t treeVersion_ = 1;
  int dispatching_ = 0;  // steps walking liveScripts_ now: no rebuild, no freeing meanwhile
  std::vector<std::weak_ptr<Component>> pendingStarts_;
  std::vector<DelayedCall> delayed_;
  uint64_t nextSeq_ = 0;
  std::vector<RoutineEntry> routines_;
  bool routinesNeedSweep_ = false;
  std::optional<PendingLoad> pendingLoad_;
  // The description of the scene last built, freed off the main loop: a level's is thousands of
  // JSON values, a millisecond on the frame that builds it.
  std::future<void> descReleased_;
  std::shared_ptr<SceneDesc> descToRelease_;  // the scene built this frame: released at its end
  void releaseDescription();
  std::atomic<float> loadProgress_{1.f};
  bool deterministicLoads_ = true;
  std::vector<bool> focusEvents_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  int nextObjectId_ = 1;
  Engine* previous_ = nullptr;
};

}  // namespace engine
