// StoredDate: the text form of moments kept in the saved state.
//
// The number is a signed 64-bit value: bits 0..61 hold UTC ticks of 100 ns since
// 0001-01-01T00:00:00 (proleptic Gregorian), bits 62..63 the kind; we always write kind 2
// (local), i.e. bit 63 set, so written values are negative. Reading takes bits 0..61 as UTC ticks.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct CivilDate {
  int year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  auto operator<=>(const CivilDate&) const = default;
};

namespace StoredDate {

using SysTime = std::chrono::system_clock::time_point;

// Ticks since 0001-01-01 UTC of a system-clock moment.
int64_t ticksFromSystem(SysTime utc);
SysTime systemFromTicks(int64_t ticks);

// The text written for a moment (UTC ticks), with the local kind bit set.
std::string format(int64_t utcTicks);
// Parses a stored text to its UTC ticks. Throws std::invalid_argument on anything that is not
// a plain signed 64-bit decimal (callers run under a guard that drops the failure).
int64_t parse(const std::string& text);
std::optional<int64_t> tryParse(const std::string& text);

// The local calendar date of a UTC tick count under a UTC offset in minutes (east positive).
CivilDate localDate(int64_t utcTicks, int utcOffsetMinutes);

}  // namespace StoredDate
}  // namespace engine
