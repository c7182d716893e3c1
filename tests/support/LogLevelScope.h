// LogLevelScope: sets the process's log level for a scope and puts the previous one back, so that
// a test that turns the debug lines on leaves the next test as it found it.
#pragma once

#include "engine/core/Log.h"

namespace testsupport {

class LogLevelScope {
 public:
  explicit LogLevelScope(engine::LogLevel l) : before_(engine::logLevel()) {
    engine::setLogLevel(l);
  }
  ~LogLevelScope() { engine::setLogLevel(before_); }
  LogLevelScope(const LogLevelScope&) = delete;
  LogLevelScope& operator=(const LogLevelScope&) = delete;

 private:
  engine::LogLevel before_;
};

}  // namespace testsupport
