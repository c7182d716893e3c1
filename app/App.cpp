#include "app/App.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "engine/core/SceneFile.h"
#include "engine/platform/ClockText.h"
#include "game/Registration.h"
#include "sdk/analytics/Analytics.h"

namespace app {

namespace fs = std::filesystem;

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
  // Scripts may still log through the platform while the scene goes away.
  engine_.reset();
  sdk::Analytics::shutdown();
}

fs::path App::findContent(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& dir : {exe.parent_path(), exe.parent_path().parent_path() / "share/taxi"})
      if (fs::exists(dir / "scenes" / "scenes.json", ec)) return dir;
  }
  return TAXI_SOURCE_DIR;
}

int App::open(std::string& message) {
  // The device: the real one in the window, a fully controlled one headless so runs repeat.
  if (!options_.headless) host_ = std::make_unique<engine::HostPlatform>();
  platform_ = std::make_unique<engine::ControlledPlatform>(host_.get());
  platform_->setEcho(true);
  if (options_.network) platform_->setReachability(*options_.network);
  if (options_.memoryMB) platform_->setSystemMemoryMB(*options_.memoryMB);
  if (options_.utcOffsetMinutes) platform_->setUtcOffsetMinutes(*options_.utcOffsetMinutes);
  if (options_.clock) {
    auto moment = engine::parseClock(*options_.clock, platform_->utcOffsetMinutes());
    if (!moment) {
      message = "taxi: --clock must look like 2026-01-31T23:59:00, not '" + *options_.clock + "'";
      return 2;
    }
    platform_->setClock(*moment);
  }

  dataDir_ = options_.dataDir.empty() ? engine::HostPlatform::preferenceFolder()
                                      : fs::path(options_.dataDir);
  if (dataDir_.empty()) dataDir_ = fs::current_path() / "taxi-data";
  auto* platform = platform_.get();
  savedState_ = std::make_unique<engine::SavedState>(
      dataDir_ / "save.db", [platform](const std::string& line) { platform->logError(line); });
  try {
    sdk::Analytics::initialize(dataDir_, [platform] { return platform->now(); });
  } catch (const std::exception& e) {
    // Analytics is never worth stopping the game for; its events are simply lost this run.
    platform_->logError(std::string("[analytics] ") + e.what() + "; events are not recorded");
  }

  audioBackend_ = std::make_unique<engine::NullAudioBackend>();
  audio_ = std::make_unique<engine::AudioSystem>(*audioBackend_);
  engine_ = std::make_unique<engine::Engine>(
      engine::EngineServices{platform_.get(), savedState_.get(), audio_.get()});
  engine_->setDeterministicLoads(options_.headless);

  game::registerTypes();
  const fs::path content = findContent(options_.contentDir);
  try {
    engine_->setSceneList(engine::loadSceneList(content / "scenes" / "scenes.json"));
  } catch (const engine::SceneFileError& e) {
    message = e.what();
    return 1;
  }
  const auto& list = engine_->sceneList();
  if (list.empty()) {
    message = (content / "scenes" / "scenes.json").string() + ": the scene list is empty";
    return 1;
  }
  std::string first = list.front().name;
  if (!options_.scene.empty()) {
    bool known = false;
    for (auto& s : list) known = known || s.name == options_.scene;
    if (!known) {
      std::string names;
      for (auto& s : list) names += (names.empty() ? "" : ", ") + s.name;
      message = "taxi: --scene must name a scene of the list (" + names + "), not '" +
                options_.scene + "'";
      return 2;
    }
    first = options_.scene;
  }
  try {
    engine_->start(first);
  } catch (const engine::SceneFileError& e) {
    message = e.what();
    return 1;
  }
  if (!options_.headless)
    platform_->logInfo(
        "[app] the game window is not part of this build yet; the game runs without one, in real "
        "time (use --headless for tests and bots)");
  return 0;
}

void App::step() {
  const double dt = options_.frameTime;
  platform_->advance(dt);
  try {
    engine_->runFrame(dt);
  } catch (const engine::SceneFileError& e) {
    throw SceneFault{e.what()};
  }
}

int App::run() {
  using Clock = std::chrono::steady_clock;
  const auto frameLength = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options_.frameTime));
  auto next = Clock::now();
  for (long long n = 0; !options_.frames || n < *options_.frames; ++n) {
    if (platform_->quitRequested()) break;
    step();
    if (!options_.headless) {
      // Without a window there is no vsync to pace us: hold each frame to its length.
      next += frameLength;
      std::this_thread::sleep_until(next);
      if (Clock::now() - next > frameLength * 10) next = Clock::now();
    }
  }
  return 0;
}

}  // namespace app
