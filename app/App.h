// App: one run of the game. Owns the platform, the saved state, the audio and the engine, loads
// the scene list and the first scene, and runs frames: on its own (a paced loop, or N frames
// headless) or one command at a time for the automation driver.
//
// Headless runs are deterministic: the platform clock and the engine's real time both move only by
// the frame time, once per frame, so the same commands give the same answers on every run.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/SaveNotice.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/audio/MixerBackend.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/platform/HostPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/store/SavedState.h"
#include "engine/ui/Layout.h"
#include "game/ads/AdSdkHost.h"

namespace app {

// A fault met while the game runs (a scene file that cannot be used, 3D programs that do not
// build); main() exits with status 1.
struct SceneFault {
  std::string message;
};

class App {
 public:
  explicit App(Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the services and loads the first scene (or --scene). Returns 0, or the exit status with
  // the reason in `message` (1: a scene file is bad; 2: a value of the command line is wrong).
  int open(std::string& message);
  // Runs until --frames are done or the game asks to quit. Returns the exit status.
  int run();
  // One frame. Headless: `options().frameTime` real seconds. In the window: the events first,
  // then the real time since the last frame (capped), then the picture is shown. Returns false
  // once the player has closed the window. Throws SceneFault.
  bool step();
  // Writes the last frame as a PNG (window only). False with the reason in `error`.
  bool screenshot(const std::filesystem::path& file, std::string& error);

  const Options& options() const { return options_; }
  engine::Engine& engine() { return *engine_; }
  engine::ControlledPlatform& platform() { return *platform_; }
  engine::SavedState& savedState() { return *savedState_; }
  // The run's notice that progress is not being saved (SaveNotice.h).
  const SaveNotice& saveNotice() const { return saveNotice_; }
  engine::AudioSystem& audio() { return *audio_; }
  engine::Input& input() { return input_; }
  engine::Renderer* renderer() { return renderer_.get(); }
  // The local ad stand-ins (valid after open()).
  game::AdSdkHost& adsHost() { return *adsHost_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // Where scenes/ is found: --content, next to the executable, or the source tree.
  static std::filesystem::path findContent(const std::string& given);

 private:
  // The steps of open(), in order. Those that can fail return the exit status with the reason in
  // `message`, 0 when they went well.
  int openPlatform(std::string& message);
  void openSavedState();  // and analytics, next to it in the data folder
  // The window and the sound device; headless, their stand-ins. `fonts` is the UI font being
  // rasterised meanwhile, for the renderer.
  int openWindowAndSound(const std::filesystem::path& content,
                         std::shared_ptr<engine::PreparedFonts>& fonts, std::string& message);
  void openEngine();  // the engine with its audio, UI, physics and animation
  int openRenderer(const std::filesystem::path& content,
                   std::shared_ptr<engine::PreparedFonts> fonts, std::string& message);
  int openGame(std::string& message);  // the game's types and settings, the ads, the modules' order
  int startFirstScene(const std::filesystem::path& content, std::string& message);

  Options options_;
  std::filesystem::path dataDir_;
  std::unique_ptr<engine::HostPlatform> host_;
  std::unique_ptr<engine::ControlledPlatform> platform_;
  std::unique_ptr<engine::SavedState> savedState_;
  engine::Input input_;
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::AudioBackend> audioBackend_;
  std::unique_ptr<engine::MixerBackend::Preload> mixerPreload_;  // the window's sound library
  std::unique_ptr<engine::AudioSystem> audio_;
  std::unique_ptr<engine::Engine> engine_;
  // Modules, in the order they run within each step.
  std::unique_ptr<engine::UISystem> ui_;
  std::unique_ptr<engine::PhysicsWorld> physics_;
  std::unique_ptr<engine::AnimationSystem> animation_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::unique_ptr<game::AdSdkHost> adsHost_;
  std::unique_ptr<class VideoOverlay> videoOverlay_;
  SaveNotice saveNotice_;
  std::chrono::steady_clock::time_point lastFrame_{};
  bool firstFrameShown_ = false;  // in the window
  bool uiPrepared_ = false;       // the renderer's UI program and font, behind the first frame
  bool scenePrepared_ = false;    // its 3D programs, behind the first frame in full
  bool firstLoading_ = false;     // the first scene is read behind the loading cover
};

}  // namespace app
