// utc: a moment given as a UTC calendar date and time of day, worked out through the standard
// library's calendar, so that a test of the game's own date and time code does not share it.
#pragma once

#include <chrono>

namespace testsupport {

inline std::chrono::system_clock::time_point utc(int y, unsigned mo, unsigned d, int h = 0,
                                                 int mi = 0, int s = 0, int ms = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
         milliseconds{ms};
}

}  // namespace testsupport
