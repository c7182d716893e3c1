/*
 * Turns clock text such as 2024-05-01T08:30 into a UTC time point and back, with offsets in
 * minutes east of UTC. Parsing reads fixed character positions and gives nullopt for a malformed
 * or out-of-range part; a zone in the text wins over the offset passed in. Formatting shifts by
 * the offset and prints no zone, so reading the result back needs the same offset.
 */
#include "engine/platform/ClockText.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

namespace engine {
namespace {

// Exactly `count` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t count) {
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool charAt(std::string_view text, size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

}  // namespace

std::optional<int> parseUtcOffset(std::string_view text) {
  if (text == "Z") return 0;
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const auto hours = digits(text, 1, 2);
  const auto minutes = digits(text, 4, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const int total = *hours * 60 + *minutes;
  return text[0] == '-' ? -total : total;
}

std::string formatUtcOffset(int minutes) {
  const int magnitude = std::abs(minutes);
  // The sign is printed apart from the hours because -30 has an hour part of 0, which would lose
  // the minus: it gives "-00:30".
  return fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::optional<Platform::SysTime> parseClock(std::string_view text, int utcOffsetMinutes) {
  using namespace std::chrono;
  const auto y = digits(text, 0, 4);
  const auto mo = digits(text, 5, 2);
  const auto d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2);
  const auto mi = digits(text, 14, 2);
  if (!y || !mo || !d || !h || !mi || !charAt(text, 4, '-') || !charAt(text, 7, '-') ||
      !charAt(text, 10, 'T') || !charAt(text, 13, ':')) {
    return std::nullopt;
  }
  size_t pos = 16;
  int s = 0;
  // Seconds are optional, but a colon here demands two digits; pos then moves from 16 to 19, where
  // a zone may start.
  if (charAt(text, pos, ':')) {
    const auto sec = digits(text, pos + 1, 2);
    if (!sec) return std::nullopt;
    s = *sec;
    pos += 3;
  }

  int offset = utcOffsetMinutes;
  if (pos < text.size()) {
    const auto zone = parseUtcOffset(text.substr(pos));
    if (!zone) return std::nullopt;
    offset = *zone;
  }

  if (*y < 1900 || *y > 2199 || *h > 23 || *mi > 59 || s > 59) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  // digits() lets month 13 or 31 April through; ok() rejects them before the conversion to
  // sys_days.
  if (!date.ok()) return std::nullopt;

  const sys_seconds wall = sys_days{date} + hours{*h} + minutes{*mi} + seconds{s};
  // East is ahead of UTC, so the offset comes off: 00:30+02:00 is 22:30 the day before.
  return Platform::SysTime{wall - minutes{offset}};
}

std::string formatClockLocal(Platform::SysTime utc, int utcOffsetMinutes) {
  using namespace std::chrono;
  const sys_seconds wall = floor<seconds>(utc) + minutes{utcOffsetMinutes};
  // floor rounds towards the past, so the time of day stays non-negative before 1970: one second
  // before the epoch gives 23:59:59 on the previous day.
  const sys_days date = floor<days>(wall);
  const year_month_day ymd{date};
  const hh_mm_ss<seconds> time{wall - date};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace engine
