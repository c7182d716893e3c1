// Platform: the services the game asks of the device, behind one interface.
//
// HostPlatform (HostPlatform.h) talks to SDL and the OS; ControlledPlatform (ControlledPlatform.h)
// is driven by tests, the command-line flags and the automation driver. Everything here is called
// on the main thread, except the logs, which are safe from any thread.
#pragma once

#include <chrono>
#include <string>

namespace engine {

enum class Reachability { none, mobile, wifi };  // mobile = carrier data, wifi = local area network

const char* reachabilityName(Reachability r);  // "none", "mobile", "wifi"
bool parseReachability(const std::string& text, Reachability& out);

class Platform;

// The device reports a network connection: carrier data and a local network both count.
bool hasConnection(Platform& platform);

class Platform {
 public:
  using SysTime = std::chrono::system_clock::time_point;
  virtual ~Platform() = default;

  virtual Reachability reachability() = 0;
  virtual int systemMemoryMB() = 0;
  virtual void setScreenNeverSleeps(bool never) = 0;
  virtual bool screenNeverSleeps() = 0;
  virtual void openURL(const std::string& url) = 0;
  virtual void quit() = 0;
  virtual bool quitRequested() = 0;
  // A short rumble of the device or game controller, where there is one to feel: `ms` long at
  // `strength` 0 to 1. A new request replaces one still running. Nothing happens without one.
  virtual void vibrate(int ms, float strength) = 0;

  // The present moment (UTC) and the device's current time-zone offset, in minutes east of UTC.
  virtual SysTime now() = 0;
  virtual int utcOffsetMinutes() = 0;

  // Information and error logs. One line per call, no trailing newline.
  virtual void logInfo(const std::string& line) = 0;
  virtual void logError(const std::string& line) = 0;
};

}  // namespace engine
