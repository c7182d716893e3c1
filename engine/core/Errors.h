// Errors a script can run into, and guard(), the catch-all the game's operations run under.
//
// A missing reference, a destroyed object or an index outside an array throws one of these;
// the script decides with guard() where the failure is dropped. The engine also catches whatever
// escapes a hook, logs it once and goes on, so nothing a scene omits can take the process down.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SourceLocation.h"

namespace engine {

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A Ref that is empty, or whose object was destroyed.
struct MissingReference : ScriptError {
  using ScriptError::ScriptError;
};

// An Array index outside its bounds.
struct IndexOutOfRange : ScriptError {
  using ScriptError::ScriptError;
};

// Runs fn and drops any failure it throws. Returns false when fn failed. The drop stays silent to
// the player but leaves a debug line naming the caller's class, operation and place, and the
// reason (--log-level debug), so a scene's wrong reference is found without a debugger. `at` is
// the caller's place: leave it to its default.
template <class Fn>
bool guard(Fn&& fn, SourceLocation at = SourceLocation::current()) noexcept {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    logDropped(at, e.what());
    return false;
  } catch (...) {
    logDropped(at, "unknown failure");
    return false;
  }
}

// Runs fn; on failure hands the failure's message to onError (the few handlers that log it), and
// leaves the same debug line as guard(fn).
template <class Fn, class OnError>
bool guard(Fn&& fn, OnError&& onError, SourceLocation at = SourceLocation::current()) noexcept {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    logDropped(at, e.what());
    try {
      onError(std::string(e.what()));
    } catch (...) {
    }
    return false;
  } catch (...) {
    logDropped(at, "unknown failure");
    try {
      onError(std::string("unknown failure"));
    } catch (...) {
    }
    return false;
  }
}

}  // namespace engine
