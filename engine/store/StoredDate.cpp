#include "engine/store/StoredDate.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace engine::StoredDate {

namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;  // 100 ns

constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
constexpr int64_t kTicksPerMinute = 600'000'000;
constexpr int64_t kTicksPerDay = 864'000'000'000;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kDaysToUnixEpoch = 719'162;
constexpr uint64_t kTickMask = (uint64_t{1} << 62) - 1;
constexpr uint64_t kLocalKind = uint64_t{1} << 63;

int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Civil date of a count of days since 1970-01-01, valid for negative counts too. Works in
// 400-year eras starting on 1 March, so the leap day falls at the end of each era year.
CivilDate civilFromDays(int64_t z) {
  z += 719'468;  // shift the origin to 0000-03-01
  const int64_t era = floorDiv(z, 146'097);
  const int64_t doe = z - era * 146'097;                                        // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                  // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;  // [0, 11], March = 0
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

}  // namespace

int64_t ticksFromSystem(SysTime utc) {
  // floor, not truncation: a moment just before 1970 belongs to the tick before, not after.
  return kUnixEpochTicks + std::chrono::floor<Ticks>(utc.time_since_epoch()).count();
}

SysTime systemFromTicks(int64_t ticks) {
  // The system clock spans only a few centuries around 1970; clamp instead of overflowing.
  using Dur = SysTime::duration;
  const Ticks sinceEpoch{ticks - kUnixEpochTicks};
  const auto maxTicks = std::chrono::floor<Ticks>(Dur::max());
  const auto minTicks = std::chrono::ceil<Ticks>(Dur::min());
  if (sinceEpoch > maxTicks) return SysTime::max();
  if (sinceEpoch < minTicks) return SysTime::min();
  return SysTime(std::chrono::duration_cast<Dur>(sinceEpoch));
}

std::string format(int64_t utcTicks) {
  const uint64_t bits = (static_cast<uint64_t>(utcTicks) & kTickMask) | kLocalKind;
  return std::to_string(static_cast<int64_t>(bits));
}

std::optional<int64_t> tryParse(const std::string& text) {
  // from_chars takes exactly "-?[0-9]+" for integers: no spaces, no '+', no separators, and it
  // reports values that do not fit. It must also consume the whole text.
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, value, 10);
  if (ec != std::errc() || end != last) return std::nullopt;
  return static_cast<int64_t>(static_cast<uint64_t>(value) & kTickMask);
}

int64_t parse(const std::string& text) {
  if (auto ticks = tryParse(text)) return *ticks;
  throw std::invalid_argument("not a stored date: \"" + text + "\"");
}

CivilDate localDate(int64_t utcTicks, int utcOffsetMinutes) {
  const int64_t local = utcTicks + int64_t{utcOffsetMinutes} * kTicksPerMinute;
  return civilFromDays(floorDiv(local, kTicksPerDay) - kDaysToUnixEpoch);
}

}  // namespace engine::StoredDate
