// HostPlatform: the real device, through SDL and the OS.
//
// Nothing here needs SDL_Init, so it can be built in a headless process (tests, --headless runs)
// before or without a window.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/Platform.h"

namespace engine {

// One line to standard error through the process-wide logger; safe from any thread. Both
// platforms write through this so their lines never interleave mid-line.
void writeStderrLog(bool error, const std::string& line);

class HostPlatform final : public Platform {
 public:
  HostPlatform();
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;

  // The per-user folder the game keeps its files in (created if needed); empty when the OS
  // offers none.
  static std::filesystem::path preferenceFolder();

  HostPlatform& operator=(const HostPlatform&) = delete;

  // wifi while any non-loopback interface is up with a routable address, none otherwise; a desktop
  // cannot tell carrier data from a local network, so it never reports mobile.
  Reachability reachability() override;
  int systemMemoryMB() override;
  void setScreenNeverSleeps(bool never) override;
  bool screenNeverSleeps() override;
  void openURL(const std::string& url) override;
  void quit() override;  // only raises the flag; the app's loop reads quitRequested()
  bool quitRequested() override;
  // Every open game controller that can rumble does; without one, the device's own haptic
  // (a phone's vibrator), opened at the first request.
  void vibrate(int ms, float strength) override;

  SysTime now() override;
  int utcOffsetMinutes() override;

  void logInfo(const std::string& line) override;
  void logError(const std::string& line) override;

 private:
  bool screenNeverSleeps_ = false;
#ifndef __EMSCRIPTEN__      // a page vibrates through the browser (HostPlatformWeb.cpp)
  void* haptic_ = nullptr;  // SDL_Haptic, once opened
  bool hapticTried_ = false;
#endif
  bool quitRequested_ = false;
};

}  // namespace engine
