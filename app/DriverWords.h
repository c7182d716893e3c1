// DriverWords: one automation-driver command line split into words, and the checked readers of
// the numbers on it. A word that does not hold what its argument needs throws CommandError with
// the message the driver answers; Driver::handle turns it into {"ok": false, "error": ...}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// A command refused: the message is the answer's "error".
struct CommandError {
  std::string message;
};

[[noreturn]] void fail(std::string message);

// Words of a command line; `rest(i)` is everything from word i on, spaces kept (texts).
struct Words {
  explicit Words(const std::string& line);
  std::size_t size() const { return words.size(); }
  const std::string& operator[](std::size_t i) const { return words.at(i); }
  std::string rest(std::size_t i) const;

  std::string line;
  std::vector<std::string> words;
  std::vector<std::size_t> starts;
};

// Numbers on a command line. Each type has one checked parser that refuses what the type cannot
// hold: a position of 1e300 turns into an infinity and then NaN in the physics, and an
// overflowing frame count wraps around and runs nothing, so neither must get past the driver.
// `cmd` and `arg` name the command and its argument in the refusal.

// The most frames one `frames` or `wait` runs: well within the loop's counter, and at the default
// frame time some 46 hours of game, far more than any scenario needs.
constexpr long long kMaxFrames = 10'000'000;

// A finite float from lo to hi (the whole float range when not given).
float toFloat(const std::string& w, const char* cmd, const char* arg, float lo, float hi);
float toFloat(const std::string& w, const char* cmd, const char* arg);
int32_t toInt32(const std::string& w, const char* cmd, const char* arg);
// 0 to kMaxFrames.
long long toFrameCount(const std::string& w, const char* cmd, const char* arg);
// Seconds to wait, refused when they would take more than kMaxFrames frames of `frameTime` (the
// headless frame; in the window it only bounds the span the same way).
double toSeconds(const std::string& w, const char* cmd, const char* arg, double frameTime);

}  // namespace app
