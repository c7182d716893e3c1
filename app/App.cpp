#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/MemoryReport.h"
#include "app/VideoOverlay.h"
#include "engine/audio/MixerBackend.h"
#include "engine/core/SceneFile.h"
#include "engine/platform/ClockText.h"
#include "engine/render/PreparedFonts.h"
#include "engine/store/DataFiles.h"
#include "game/Registration.h"
#include "game/config/GameSettings.h"
#include "sdk/analytics/Analytics.h"

namespace app {

namespace fs = std::filesystem;

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
  if (options_.reportMemory && engine_)
    std::fprintf(stderr, "%s\n", memoryReport(*engine_, renderer_.get()).c_str());
  // The scene goes first (its scripts may still log or play sounds), then the modules, the audio
  // and the window with its GL context.
  // The ad stand-ins' threads stop before anything they could call into goes.
  if (adsHost_) adsHost_->ads().setPresenter(nullptr);
  adsHost_.reset();
  engine_.reset();
  videoOverlay_.reset();
  renderer_.reset();
  animation_.reset();
  physics_.reset();
  ui_.reset();
  audio_.reset();
  audioBackend_.reset();
  mixerPreload_.reset();
  window_.reset();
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
  if (int status = openPlatform(message)) return status;
  openSavedState();
  const fs::path content = findContent(options_.contentDir);
  std::shared_ptr<engine::PreparedFonts> fonts;
  if (int status = openWindowAndSound(content, fonts, message)) return status;
  openEngine();
  if (int status = openRenderer(content, std::move(fonts), message)) return status;
  if (int status = openGame(message)) return status;
  if (int status = startFirstScene(content, message)) return status;
  lastFrame_ = std::chrono::steady_clock::now();
  return 0;
}

int App::openPlatform(std::string& message) {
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
  return 0;
}

void App::openSavedState() {
  dataDir_ = options_.dataDir.empty() ? engine::HostPlatform::preferenceFolder()
                                      : fs::path(options_.dataDir);
  if (dataDir_.empty()) dataDir_ = fs::current_path() / "taxi-data";
  auto* platform = platform_.get();
  savedState_ = std::make_unique<engine::SavedState>(
      dataDir_ / "save.db", [platform](const std::string& line) { platform->logError(line); });
  try {
    sdk::Analytics::initialize(
        dataDir_, [platform] { return platform->now(); },
        [platform](const std::string& line) { platform->logError(line); });
  } catch (const std::exception& e) {
    // Analytics is never worth stopping the game for; its events are simply lost this run.
    platform_->logError(std::string("[analytics] ") + e.what() + "; events are not recorded");
  }
}

int App::openWindowAndSound(const fs::path& content, std::shared_ptr<engine::PreparedFonts>& fonts,
                            std::string& message) {
  auto* platform = platform_.get();
  if (options_.headless) {
    audioBackend_ = std::make_unique<engine::NullAudioBackend>();
    // No window to ask: the UI lays out (and the driver's pointers land) on a screen this size.
    input_.screenSize = {static_cast<float>(options_.windowWidth),
                         static_cast<float>(options_.windowHeight)};
    return 0;
  }
  // The UI font rasterises while the window opens, the two dearest steps of the start; the
  // sound's library loads meanwhile too, for the audio backend made once the window is open.
  mixerPreload_ = std::make_unique<engine::MixerBackend::Preload>();
  fonts = std::make_shared<engine::PreparedFonts>(content / "assets/fonts/DejaVuSans.ttf");
  try {
    engine::WindowOptions windowOptions;
    windowOptions.width = options_.windowWidth;
    windowOptions.height = options_.windowHeight;
    if (options_.msaa) windowOptions.samples = *options_.msaa;
    windowOptions.gles = options_.gles;
    window_ = std::make_unique<engine::Window>(input_, windowOptions);
  } catch (const engine::WindowError& e) {
    message = std::string("taxi: cannot open the game window (") + e.what() +
              "); --headless runs the game without one";
    return 1;
  }
  window_->onFocus = [this](bool focus) {
    if (engine_) engine_->queueFocus(focus);
  };
  // The device opens on a thread of its own, behind the first frame; the music asked for
  // meanwhile starts when it is ready (see MixerBackend.h).
  audioBackend_ = std::make_unique<engine::MixerBackend>(
      content / "assets", [platform](const std::string& line) { platform->logError(line); });
  return 0;
}

void App::openEngine() {
  audio_ = std::make_unique<engine::AudioSystem>(*audioBackend_);
  engine_ = std::make_unique<engine::Engine>(
      engine::EngineServices{platform_.get(), savedState_.get(), audio_.get(), &input_});
  engine_->setDeterministicLoads(options_.headless);
  ui_ = std::make_unique<engine::UISystem>(*engine_);
  physics_ = std::make_unique<engine::PhysicsWorld>(*engine_);
  animation_ = std::make_unique<engine::AnimationSystem>(*engine_);
}

int App::openRenderer(const fs::path& content, std::shared_ptr<engine::PreparedFonts> fonts,
                      std::string& message) {
  if (!window_) return 0;
  engine::RendererOptions ro;
  ro.assets = content / "assets";
  ro.fonts = std::move(fonts);
  // The linked GL programs are kept between runs (ProgramCache.h) in a folder of the data's.
  const fs::path programs = dataDir_ / "gl-programs";
  if (!engine::createPrivateFolders(programs)) ro.programCache = programs;
  ro.coverUntilWarm = true;
  // The first frame is the splash's background (or the cover's) cleared, with no program: on a
  // first start the driver would build the UI's program and a variant of it for each texture the
  // splash draws with before the first frame could show. They come in the frames after it.
  ro.openOnBackdrop = true;
  try {
    renderer_ = std::make_unique<engine::Renderer>(*engine_, *window_, ro);
  } catch (const std::exception& e) {
    message = std::string("taxi: the renderer cannot start: ") + e.what();
    return 1;
  }
  engine_->addModule(renderer_.get());
  return 0;
}

int App::openGame(std::string& message) {
  game::registerTypes();
  try {
    // Build settings sit next to the game itself, whatever content --content points at.
    game::installGameSettings(game::loadGameSettings(findContent("") / game::kGameSettingsFile));
  } catch (const game::SettingsError& e) {
    message = std::string("taxi: ") + e.what();
    return 1;
  }
  adsHost_ = std::make_unique<game::AdSdkHost>(*engine_, game::gameSettings().localAds,
                                               /*waitForDelivery=*/options_.headless);
  engine_->addModule(adsHost_.get());
  if (renderer_) {
    // The video covers everything and takes the pointers before the UI sees them.
    videoOverlay_ = std::make_unique<VideoOverlay>(*engine_, adsHost_->ads());
    adsHost_->ads().setPresenter(videoOverlay_.get());
    engine_->addModule(videoOverlay_.get());
    renderer_->setTopPainter(
        [overlay = videoOverlay_.get(), notice = &saveNotice_](ImDrawList& list, glm::vec2 screen,
                                                               const engine::UiPainter& fonts) {
          overlay->paint(list, screen, fonts);
          notice->paint(list, screen, fonts);
        });
  }
  // Step order within each hook follows this order: the ads' clock and the video first, then
  // the UI's pointers, physics, animation (then, last, the renderer draws).
  engine_->addModule(ui_.get());
  engine_->addModule(physics_.get());
  engine_->addModule(animation_.get());
  return 0;
}

int App::startFirstScene(const fs::path& content, std::string& message) {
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
    if (window_ && first != list.front().name) {
      // Straight into a later scene (a level, say): its first frame is the loading cover, and
      // the scene is read on a thread and built behind it, as a scene the game changes to is.
      // The first scene of the list is what the first frame shows, so it is built before it.
      engine_->loadSceneInBackground(first);
      renderer_->setLoading(true);
      firstLoading_ = true;
    } else {
      engine_->start(first);
    }
  } catch (const engine::SceneFileError& e) {
    message = e.what();
    return 1;
  }
  return 0;
}

bool App::step() {
  double dt = options_.frameTime;
  try {
    if (firstFrameShown_ && !uiPrepared_) {
      // Behind the first frame now: the controllers and the UI's program and font; the textures
      // the UI draws with follow, one a frame (see RendererOptions::openOnBackdrop).
      uiPrepared_ = true;
      window_->openControllers();
      renderer_->prepareUi();
    }
    if (uiPrepared_ && !scenePrepared_ && !renderer_->opening()) {
      // Then, once the first frame in full is shown, the 3D programs the splash does not need.
      scenePrepared_ = true;
      renderer_->prepareScene();
    }
  } catch (const engine::WindowError& e) {
    throw SceneFault{std::string("taxi: the renderer cannot start: ") + e.what()};
  }
  if (window_) {
    if (!window_->pumpEvents()) return false;
    // Real time between pictures, capped so a stall (a dragged window, a debugger) does not
    // fling the cars; a --frame-time given on the command line fixes the step instead.
    const auto now = std::chrono::steady_clock::now();
    const double real = std::chrono::duration<double>(now - lastFrame_).count();
    lastFrame_ = now;
    if (!options_.fixedFrameTime) dt = std::clamp(real, 0.0, 0.1);
    // Under the loading cover the game waits: a level's clock starts with its first picture. So
    // it does while the frames show only the backdrop: the splash's time runs once it is seen.
    if (renderer_ && (firstLoading_ || renderer_->covering() || renderer_->opening())) dt = 0;
  } else {
    input_.beginFrame();
  }
  platform_->advance(dt);
  audio_->update();
  for (const auto& p : input_.pointers())
    saveNotice_.input(input_.screenSize, p.releasedThisFrame, p.position);
  try {
    engine_->runFrame(dt);
  } catch (const engine::SceneFileError& e) {
    throw SceneFault{e.what()};
  }
  if (firstLoading_ && !engine_->sceneChangePending()) {
    firstLoading_ = false;
    renderer_->setLoading(false);
  }
  // After the frame, whose scripts may have found the disk full; shown from the next picture.
  saveNotice_.update(savedState_->unsavedReason(), dt);
  if (window_) window_->swap();
  firstFrameShown_ = renderer_ != nullptr;
  return true;
}

bool App::screenshot(const fs::path& file, std::string& error) {
  if (!renderer_) {
    error = "screenshots need the window (this run is headless)";
    return false;
  }
  return renderer_->screenshot(file, &error);
}

int App::run() {
  for (long long n = 0; !options_.frames || n < *options_.frames; ++n) {
    if (platform_->quitRequested()) break;
    if (!step()) break;
    if (options_.exitAfterFirstFrame) {
      // The frame is shown: that is all a timed start wants. Leaving without the teardown keeps
      // the exit out of the figure (the bare window it is compared with leaves the same way);
      // nothing is lost, as every write to the saved state is committed when it returns.
      if (window_) {
        std::fflush(nullptr);
        std::_Exit(0);
      }
      break;
    }
  }
  if (!options_.screenshot.empty()) {
    std::string error;
    if (!screenshot(options_.screenshot, error)) {
      platform_->logError("[app] screenshot " + options_.screenshot + ": " + error);
      return 1;
    }
  }
  return 0;
}

}  // namespace app
