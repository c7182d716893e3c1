/*
 * Splits a command line at whitespace and reads single words as numbers, checking each before
 * handing it on. toFloat and toSeconds parse through finiteNumber, the integer readers through
 * toWhole. A number refused is worded by rangeError and thrown by fail, so a value that is
 * returned has passed its range check.
 */
#include "app/DriverWords.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>

namespace app {

void fail(std::string message) { throw CommandError{std::move(message)}; }

// starts[k] is the offset at which words[k] begins; the two grow together and rest() relies on it.
// A blank line leaves both empty.
Words::Words(const std::string& line) : line(line) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    starts.push_back(i);
    words.push_back(line.substr(i, j - i));
    i = j;
  }
}

// Cut from the stored line, not joined from the words, so inner spacing survives and only trailing
// whitespace goes.
std::string Words::rest(std::size_t i) const {
  if (i >= words.size()) return {};
  std::string r = line.substr(starts[i]);
  while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
  return r;
}

namespace {

// A finite decimal number, the whole word ("nan", "inf" and overflowing exponents refused).
std::optional<double> finiteNumber(const std::string& w) {
  // from_chars takes no leading '+', which a hand-typed "+2.5" may well have.
  const char* first = w.data() + (w.size() > 1 && w[0] == '+' && w[1] != '-' ? 1 : 0);
  double v = 0;
  auto [p, ec] = std::from_chars(first, w.data() + w.size(), v);
  // Parsing stops at the first character that does not fit, so p short of the end means leftover
  // text, as in "3x".
  if (w.empty() || ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string rangeError(const char* cmd, const char* arg, const std::string& range,
                       const std::string& w) {
  return std::string(cmd) + ": " + arg + " must be " + range + ", not " + w;
}

template <class Int>
Int toWhole(const std::string& w, const char* cmd, const char* arg, Int lo, Int hi) {
  // Parsed straight into Int, so a number too big for the type gives an error code instead of
  // wrapping. Unlike finiteNumber, this takes no leading '+'.
  Int v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (w.empty() || ec != std::errc() || p != w.data() + w.size() || v < lo || v > hi)
    fail(rangeError(cmd, arg,
                    "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), w));
  return v;
}

}  // namespace

float toFloat(const std::string& w, const char* cmd, const char* arg, float lo, float hi) {
  const auto v = finiteNumber(w);
  // Compared as doubles, before the cast below narrows the value to float.
  if (!v || *v < lo || *v > hi) {
    std::ostringstream range;
    range << "a number from " << lo << " to " << hi;
    fail(rangeError(cmd, arg, range.str(), w));
  }
  return static_cast<float>(*v);
}

float toFloat(const std::string& w, const char* cmd, const char* arg) {
  constexpr float big = std::numeric_limits<float>::max();
  return toFloat(w, cmd, arg, -big, big);
}

int32_t toInt32(const std::string& w, const char* cmd, const char* arg) {
  return toWhole<int32_t>(w, cmd, arg, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
}

long long toFrameCount(const std::string& w, const char* cmd, const char* arg) {
  return toWhole<long long>(w, cmd, arg, 0, kMaxFrames);
}

double toSeconds(const std::string& w, const char* cmd, const char* arg, double frameTime) {
  const auto v = finiteNumber(w);
  // A part frame counts as a whole one, but the 1e-9 absorbs rounding in the division:
  // 3.0000000001 frames count as 3, 3.1 as 4.
  if (!v || *v < 0 || std::ceil(*v / frameTime - 1e-9) > static_cast<double>(kMaxFrames)) {
    // Rounded down, so the figure shown is itself accepted.
    const double most = std::floor(static_cast<double>(kMaxFrames) * frameTime * 1000) / 1000;
    std::ostringstream range;
    // At 1/60 s a frame the limit is 166666.666; the stream's default six digits would show
    // 166667, which is itself refused.
    range << std::setprecision(12) << "from 0 to " << most << " seconds (" << kMaxFrames
          << " frames)";
    fail(rangeError(cmd, arg, range.str(), w));
  }
  return *v;
}

}  // namespace app
