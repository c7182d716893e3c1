#include "engine/platform/HostPlatform.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "engine/core/Log.h"

// The browser's device is HostPlatformWeb.cpp's; this file keeps only the log for it.
#ifndef __EMSCRIPTEN__
#include <SDL.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace engine {
namespace {

spdlog::logger& stderrLogger() {
  // Not registered with spdlog's registry: several platforms may exist in one process (tests),
  // and registering the same name twice throws.
  static const std::shared_ptr<spdlog::logger> logger = std::make_shared<spdlog::logger>(
      "taxi", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  return *logger;
}

#ifndef __EMSCRIPTEN__
// Self-assigned addresses (169.254/16, fe80::/10) appear on interfaces that never reached a
// network, so they do not count as being online.
bool isRoutable(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    const uint32_t host = ntohl(in->sin_addr.s_addr);
    return host != 0 && (host >> 16) != 0xA9FEu && (host >> 24) != 127u;
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) &&
           !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
  }
  return false;
}
#endif

}  // namespace

void writeStderrLog(bool error, const std::string& line) {
  // --log-level warn or error keeps standard error to the failures; the platform keeps every
  // line either way (the driver's `platform` command still reports them).
  if (!error && engine::logLevel() > engine::LogLevel::info) return;
  if (error) {
    stderrLogger().error("{}", line);
  } else {
    stderrLogger().info("{}", line);
  }
}

#ifndef __EMSCRIPTEN__
HostPlatform::HostPlatform() {
  // SDL turns the screen saver off by default once video starts; allow it until the game asks
  // otherwise, so screenNeverSleeps() tells the truth from the first frame.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

HostPlatform::~HostPlatform() {
  if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
  if (hapticTried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void HostPlatform::vibrate(int ms, float strength) {
  if (ms <= 0) return;
  strength = std::clamp(strength, 0.f, 1.f);
  bool felt = false;
  // The window opens every game controller as it comes; they are the ones to ask first.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    const auto level = Uint16(std::lround(strength * 0xffff));
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      SDL_GameController* pad =
          SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
      if (pad && SDL_GameControllerRumble(pad, level, level, Uint32(ms)) == 0) felt = true;
    }
  }
  if (felt) return;
  if (!hapticTried_) {
    hapticTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
      SDL_Haptic* h = SDL_HapticOpen(0);
      if (h && SDL_HapticRumbleInit(h) == 0) {
        haptic_ = h;
      } else if (h) {
        SDL_HapticClose(h);
      }
    }
  }
  if (haptic_) SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), strength, Uint32(ms));
}

Reachability HostPlatform::reachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::none;
  bool online = false;
  for (const ifaddrs* it = list; it != nullptr && !online; it = it->ifa_next) {
    if (it->ifa_addr == nullptr) continue;
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    online = isRoutable(it->ifa_addr);
  }
  freeifaddrs(list);
  return online ? Reachability::wifi : Reachability::none;
}

int HostPlatform::systemMemoryMB() { return SDL_GetSystemRAM(); }

void HostPlatform::setScreenNeverSleeps(bool never) {
  screenNeverSleeps_ = never;
  // The hint covers a window opened later; the calls cover one already open (and are no-ops
  // before video starts).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, never ? "0" : "1");
  if (never) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

bool HostPlatform::screenNeverSleeps() { return screenNeverSleeps_; }

void HostPlatform::openURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    logError("could not open " + url + ": " + SDL_GetError());
  }
}

void HostPlatform::quit() { quitRequested_ = true; }

bool HostPlatform::quitRequested() { return quitRequested_; }

Platform::SysTime HostPlatform::now() { return std::chrono::system_clock::now(); }

int HostPlatform::utcOffsetMinutes() {
  // localtime_r alone may keep a zone read long ago; tzset picks up a changed TZ.
  tzset();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff / 60);
}

void HostPlatform::logInfo(const std::string& line) { writeStderrLog(false, line); }

void HostPlatform::logError(const std::string& line) { writeStderrLog(true, line); }

std::filesystem::path HostPlatform::preferenceFolder() {
  char* folder = SDL_GetPrefPath("taxi-game", "taxi");
  if (!folder) return {};
  std::filesystem::path out(folder);
  SDL_free(folder);
  return out;
}
#endif

}  // namespace engine
