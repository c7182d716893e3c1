// ControlledPlatform: a Platform whose answers are set by tests, command-line flags and the
// automation driver, and which records what the game asked of it.
//
// With a host, every value not overridden comes from the host, and actions (openURL, screen sleep)
// reach the host as well as being recorded. Without one, the device is a connected 4096 MB machine
// on UTC at 2026-01-01T12:00:00Z. Logs are recorded, not forwarded: setEcho(true) also prints them.
//
// The clock only moves through advance(), so a headless run sees the same times on every run.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace engine {

class ControlledPlatform final : public Platform {
 public:
  explicit ControlledPlatform(Platform* host = nullptr);

  // The moment a host-less platform starts at: 2026-01-01T12:00:00Z.
  static SysTime defaultClock();

  void setReachability(Reachability r);
  void setSystemMemoryMB(int mb);
  // From now on now() is utc plus whatever advance() adds afterwards.
  void setClock(SysTime utc);
  // Moves to another zone; the UTC moment stays, so only local wall time changes.
  void setUtcOffsetMinutes(int minutes);
  // Moves the clock forward by one frame's real time. Negative or non-finite values are ignored:
  // the clock never runs backwards.
  void advance(double realSeconds);
  // Also write every log line to standard error.
  void setEcho(bool echo);

  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  struct Vibration {
    int ms = 0;
    float strength = 0.f;
  };
  // Every vibration asked for so far, in order.
  const std::vector<Vibration>& vibrations() const { return vibrations_; }
  // Every info and error line so far, in order; error lines start with "error: ".
  std::vector<std::string> logLines() const;

  Reachability reachability() override;
  int systemMemoryMB() override;
  void setScreenNeverSleeps(bool never) override;
  bool screenNeverSleeps() override;
  void openURL(const std::string& url) override;
  void quit() override;
  bool quitRequested() override;
  void vibrate(int ms, float strength) override;

  SysTime now() override;
  int utcOffsetMinutes() override;

  void logInfo(const std::string& line) override;
  void logError(const std::string& line) override;

 private:
  void log(bool error, const std::string& line);

  Platform* host_;
  std::optional<Reachability> reachability_;
  std::optional<int> systemMemoryMB_;
  std::optional<bool> screenNeverSleeps_;
  std::optional<SysTime> clock_;
  std::optional<int> utcOffsetMinutes_;
  SysTime::duration advanced_{0};
  bool quitRequested_ = false;
  std::vector<std::string> openedURLs_;
  std::vector<Vibration> vibrations_;

  mutable std::mutex logMutex_;
  std::vector<std::string> logLines_;
  bool echo_ = false;
};

}  // namespace engine
