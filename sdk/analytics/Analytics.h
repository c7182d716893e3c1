// Analytics: the game's local stand-in for an analytics SDK.
//
// Events go to dataDir/analytics.db and nowhere else: nothing ever leaves the machine. The API
// is static and thread-safe, like the SDKs it stands in for, which get called from anywhere.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sdk {

class Analytics {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using Log = std::function<void(const std::string&)>;

  // Opens or creates dataDir/"analytics.db" (creating dataDir if needed) and starts a new run.
  // clock gives the present moment (the system clock when empty). Initializing again first
  // shuts the previous session down. A file SQLite cannot read as a database is moved aside
  // (never deleted) and a fresh one started, with one "[analytics]" line to errorLog (standard
  // error when empty). Throws std::runtime_error when the file cannot be used otherwise.
  static void initialize(const std::filesystem::path& dataDir, Clock clock, Log errorLog = {});
  static void shutdown();
  static bool initialized();
  // Appends the event with its time (ISO-8601 UTC, milliseconds) and the run id. Throws
  // std::runtime_error when not initialized or the write fails (callers guard it and the event
  // is lost).
  static void logEvent(const std::string& name);
  // Names logged by this process since initialize, in order (the automation driver reports
  // them); still readable after shutdown.
  static std::vector<std::string> eventsThisRun();
};

}  // namespace sdk
