/*
 * Answers device queries from an override if one was set, otherwise from the host, otherwise from
 * a fixed default. Actions are recorded and then passed on to the host, except quit and log lines,
 * which stay here. Controlled time is a base moment plus the sum of the advance() calls. Only the
 * log lines and the echo flag are guarded by the mutex.
 */
#include "engine/platform/ControlledPlatform.h"

#include <cmath>

#include "engine/platform/HostPlatform.h"

namespace engine {

using namespace std::chrono_literals;

ControlledPlatform::ControlledPlatform(Platform* host) : host_(host) {}

Platform::SysTime ControlledPlatform::defaultClock() {
  return std::chrono::sys_days{std::chrono::year{2026} / 1 / 1} + 12h;
}

void ControlledPlatform::setReachability(Reachability r) { reachability_ = r; }

void ControlledPlatform::setSystemMemoryMB(int mb) { systemMemoryMB_ = mb; }

void ControlledPlatform::setClock(SysTime utc) {
  clock_ = utc;
  // Time gathered before this call is dropped, so the next now() gives exactly utc.
  advanced_ = SysTime::duration{0};
}

void ControlledPlatform::setUtcOffsetMinutes(int minutes) { utcOffsetMinutes_ = minutes; }

void ControlledPlatform::advance(double realSeconds) {
  if (!std::isfinite(realSeconds) || realSeconds <= 0.0) return;
  // Each step goes to the nearest clock tick instead of being cut off, so short frames do not
  // steadily lose time: with microsecond ticks, 1/60 s adds 16667.
  advanced_ += std::chrono::round<SysTime::duration>(std::chrono::duration<double>(realSeconds));
}

void ControlledPlatform::setEcho(bool echo) {
  std::lock_guard<std::mutex> lock(logMutex_);
  echo_ = echo;
}

std::vector<std::string> ControlledPlatform::logLines() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  // Returns a copy, since another thread may append once the lock is released.
  return logLines_;
}

Reachability ControlledPlatform::reachability() {
  if (reachability_) return *reachability_;
  return host_ ? host_->reachability() : Reachability::wifi;
}

int ControlledPlatform::systemMemoryMB() {
  if (systemMemoryMB_) return *systemMemoryMB_;
  return host_ ? host_->systemMemoryMB() : 4096;
}

void ControlledPlatform::setScreenNeverSleeps(bool never) {
  screenNeverSleeps_ = never;
  if (host_) host_->setScreenNeverSleeps(never);
}

bool ControlledPlatform::screenNeverSleeps() {
  if (screenNeverSleeps_) return *screenNeverSleeps_;
  return host_ ? host_->screenNeverSleeps() : false;
}

void ControlledPlatform::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  if (host_) host_->openURL(url);
}

void ControlledPlatform::vibrate(int ms, float strength) {
  vibrations_.push_back({ms, strength});
  if (host_) host_->vibrate(ms, strength);
}

// Recorded here rather than forwarded: the app's loop asks this platform, and a host that was
// told to quit by someone else (a closed window) still counts.
void ControlledPlatform::quit() { quitRequested_ = true; }

bool ControlledPlatform::quitRequested() {
  return quitRequested_ || (host_ != nullptr && host_->quitRequested());
}

Platform::SysTime ControlledPlatform::now() {
  if (clock_) return *clock_ + advanced_;
  // The host's clock runs by itself, so advanced_ is left out until setClock() gives a base.
  if (host_) return host_->now();
  return defaultClock() + advanced_;
}

int ControlledPlatform::utcOffsetMinutes() {
  if (utcOffsetMinutes_) return *utcOffsetMinutes_;
  return host_ ? host_->utcOffsetMinutes() : 0;
}

void ControlledPlatform::logInfo(const std::string& line) { log(false, line); }

void ControlledPlatform::logError(const std::string& line) { log(true, line); }

void ControlledPlatform::log(bool error, const std::string& line) {
  bool echo = false;
  {
    std::lock_guard<std::mutex> lock(logMutex_);
    logLines_.push_back(error ? "error: " + line : line);
    echo = echo_;
  }
  // Written after the lock is released, so slow output does not hold up other logging threads;
  // their echoed lines may come out in a different order than recorded.
  if (echo) writeStderrLog(error, line);
}

}  // namespace engine
