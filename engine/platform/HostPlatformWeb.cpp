// HostPlatform in the browser: what a web page can tell and do for the game. The page's own
// script (web/taxi.js) holds the parts that need the browser's objects (the wake lock).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/HostPlatform.h"

// The inline scripts below are JavaScript, which clang-format would take for C++ (=== apart).
// clang-format off
namespace engine {

// What the game takes for a device that does not say how much memory it has: not a low-end one
// (most browsers that keep it to themselves run on desktops).
constexpr int kUnknownMemoryMB = 4096;

HostPlatform::HostPlatform() = default;
HostPlatform::~HostPlatform() = default;

Reachability HostPlatform::reachability() {
  const int online = MAIN_THREAD_EM_ASM_INT({ return navigator.onLine ? 1 : 0; });
  return online ? Reachability::wifi : Reachability::none;
}

int HostPlatform::systemMemoryMB() {
  // navigator.deviceMemory is in gigabytes, rounded (0.25 up to 8), and only in some browsers.
  const int mb = MAIN_THREAD_EM_ASM_INT({
    const gb = navigator.deviceMemory;
    return typeof gb === 'number' && gb > 0 ? Math.round(gb * 1024) : 0;
  });
  return mb > 0 ? mb : kUnknownMemoryMB;
}

void HostPlatform::setScreenNeverSleeps(bool never) {
  screenNeverSleeps_ = never;
  // The wake lock, where the browser has one; taken again when the page is shown again, since
  // the browser lets it go whenever the page is hidden.
  MAIN_THREAD_EM_ASM(
      {
        if (Module.taxiKeepAwake) Module.taxiKeepAwake($0 !== 0);
      },
      never);
}

bool HostPlatform::screenNeverSleeps() { return screenNeverSleeps_; }

void HostPlatform::openURL(const std::string& url) {
  // A new tab, so the game stays where it was in its own.
  // (With 'noopener' the browser answers null whether or not the tab opened: nothing to check.)
  MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
}

void HostPlatform::quit() { quitRequested_ = true; }

bool HostPlatform::quitRequested() { return quitRequested_; }

void HostPlatform::vibrate(int ms, float strength) {
  // The browser's vibration has no strength: any asked for is felt at the device's one.
  if (ms <= 0 || strength <= 0.f) return;
  MAIN_THREAD_EM_ASM(
      {
        if (navigator.vibrate) navigator.vibrate($0);
      },
      ms);
}

Platform::SysTime HostPlatform::now() { return std::chrono::system_clock::now(); }

int HostPlatform::utcOffsetMinutes() {
  return MAIN_THREAD_EM_ASM_INT({ return -new Date().getTimezoneOffset(); });
}

void HostPlatform::logInfo(const std::string& line) { writeStderrLog(false, line); }

void HostPlatform::logError(const std::string& line) { writeStderrLog(true, line); }

// The page mounts its IndexedDB-backed folder here before the game starts (web/taxi.js).
std::filesystem::path HostPlatform::preferenceFolder() { return "/data"; }

}  // namespace engine
// clang-format on
#endif
