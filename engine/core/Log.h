// Log: the process-wide log level and the developer's debug log.
//
// Debug lines go straight to standard error, never through the Platform: the platform's info and
// error lines are what the player's device keeps (and what the driver's `platform` command
// reports), and a failure a guard dropped on purpose is not news for them. The level is set once
// from the command line (--log-level) and read from any thread.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/SourceLocation.h"

namespace engine {

enum class LogLevel { debug, info, warn, error };

void setLogLevel(LogLevel level);
LogLevel logLevel();
bool debugEnabled();

// "debug", "info", "warn" or "error"; false (and out untouched) for anything else.
bool parseLogLevel(std::string_view text, LogLevel& out);

// Writes "[debug] line" to standard error when the level is debug. Safe from any thread.
void logDebug(std::string_view line) noexcept;

// The debug line for a failure a catch-all dropped: "[debug] dropped in WHERE: REASON". Nothing
// is formatted unless debug is on.
void logDropped(std::string_view where, std::string_view reason) noexcept;
// The same, with WHERE read from the place the catch-all was called from:
// "soundManager.onClickButton (game/core/soundManager.cpp:36)".
void logDropped(const SourceLocation& at, std::string_view reason) noexcept;

// "soundManager.onClickButton" from a compiler's function name such as
// "void game::soundManager::onClickButton()": the return type, namespaces, parameters and any
// lambda inside it are dropped. A name it cannot read comes back as given.
std::string operationName(std::string_view functionName);

}  // namespace engine
