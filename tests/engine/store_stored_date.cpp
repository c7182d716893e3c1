/*
 * Checks the conversions between 64-bit tick counts, their decimal text, system clock times and
 * local calendar dates. Expected ticks mostly come from ticksAt, which counts through the standard
 * calendar, and a few literals pin the exact stored form. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/store/StoredDate.h"

namespace {

using engine::CivilDate;
namespace StoredDate = engine::StoredDate;
using namespace std::chrono;

// Ticks from 0001-01-01, which is tick 0, to 1970-01-01: 719162 days of 864000000000 ticks each.
constexpr int64_t kUnixEpochTicks = 621355968000000000;
constexpr int64_t kTicksPerSecond = 10'000'000;

// UTC ticks of a civil moment, computed through the standard library's calendar so the tests
// do not share the code under test.
int64_t ticksAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  // Dates before 1970 give a negative count, which the addition below turns into a smaller tick
  // value.
  const sys_seconds t =
      sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
  return kUnixEpochTicks + t.time_since_epoch().count() * kTicksPerSecond;
}

TEST(StoredDate, NewYear2024BothWays) {
  const int64_t ticks = ticksAt(2024, 1, 1);
  EXPECT_EQ(ticks, 638396640000000000);
  // Setting bit 63 makes the signed value negative: 638396640000000000 - 9223372036854775808 =
  // -8584975396854775808.
  EXPECT_EQ(StoredDate::format(ticks), "-8584975396854775808");
  EXPECT_EQ(StoredDate::parse("-8584975396854775808"), ticks);
  // Values written with another kind (bits 62..63) read as the same moment.
  EXPECT_EQ(StoredDate::parse("638396640000000000"), ticks);
  // Bit 62 alone is set here, and parse has to drop it just as it drops bit 63.
  EXPECT_EQ(StoredDate::parse(std::to_string(ticks | (int64_t{1} << 62))), ticks);
}

TEST(StoredDate, SystemClockConversions) {
  EXPECT_EQ(StoredDate::ticksFromSystem(system_clock::time_point{}), kUnixEpochTicks);
  EXPECT_EQ(StoredDate::systemFromTicks(kUnixEpochTicks), system_clock::time_point{});
  // A moment inside a tick belongs to the tick that contains it, before 1970 as after.
  EXPECT_EQ(StoredDate::ticksFromSystem(system_clock::time_point{nanoseconds{150}}),
            kUnixEpochTicks + 1);
  // A tick is 100 ns, so -1 ns lies in tick -1; plain integer division would round toward zero and
  // give tick 0.
  EXPECT_EQ(StoredDate::ticksFromSystem(system_clock::time_point{nanoseconds{-1}}),
            kUnixEpochTicks - 1);
}

TEST(StoredDate, RoundTrips) {
  // The first and last entries are the ends of the calendar range, years 1 to 9999, and the third
  // has a fraction of a second to show that no digits are lost.
  const int64_t moments[] = {
      0,                                  // 0001-01-01
      ticksAt(1969, 12, 31, 23, 59, 59),  // just before the unix epoch
      ticksAt(2024, 2, 29, 12, 34, 56) + 1234567,
      ticksAt(9999, 12, 31, 23, 59, 59) + kTicksPerSecond - 1,
  };
  for (const int64_t ticks : moments) {
    const std::string text = StoredDate::format(ticks);
    EXPECT_EQ(text.front(), '-') << "kind bit 63 is set";
    EXPECT_EQ(StoredDate::parse(text), ticks) << text;
    EXPECT_EQ(StoredDate::tryParse(text), ticks) << text;
  }
  // Only the two middle moments go through system_clock: counted in 64-bit nanoseconds it reaches
  // about 292 years either side of 1970, so years 1 and 9999 would overflow.
  for (const int64_t ticks : {moments[1], moments[2]}) {
    const auto t = StoredDate::systemFromTicks(ticks);
    EXPECT_EQ(StoredDate::ticksFromSystem(t), ticks);
  }
}

TEST(StoredDate, RejectsAnythingButAPlainSignedDecimal) {
  // The last three are well-formed numbers outside int64, two of them by exactly one, and must be
  // refused rather than wrapped or clamped.
  const char* bad[] = {"",
                       "abc",
                       " 1",
                       "1 ",
                       "+1",
                       "1.5",
                       "-",
                       "--1",
                       "1,000",
                       "0x10",
                       "1e5",
                       "99999999999999999999",
                       "9223372036854775808",
                       "-9223372036854775809"};
  for (const char* text : bad) {
    EXPECT_THROW(StoredDate::parse(text), std::invalid_argument) << '"' << text << '"';
    EXPECT_FALSE(StoredDate::tryParse(text).has_value()) << '"' << text << '"';
  }
  // The extremes of int64 are still numbers.
  EXPECT_EQ(StoredDate::parse("-9223372036854775808"), 0);
  // The largest int64 has bits 0 to 62 set; dropping the two kind bits leaves bits 0 to 61, which
  // is 2^62 - 1. The smallest has bit 63 alone, hence 0 above.
  EXPECT_EQ(StoredDate::parse("9223372036854775807"), (int64_t{1} << 62) - 1);
  EXPECT_EQ(StoredDate::parse("007"), 7);
}

TEST(StoredDate, LocalDateFollowsTheOffset) {
  // The offset is added to the UTC moment before the date is taken: 23:30 plus 60 minutes is 00:30
  // on the next day, while 00:30 minus 31 minutes is 23:59 on the day before.
  const struct {
    int64_t utc;
    int offsetMinutes;
    CivilDate expected;
  } cases[] = {
      {ticksAt(2024, 1, 1, 23, 30), 60, {2024, 1, 2}},
      {ticksAt(2024, 1, 1, 23, 30), -300, {2024, 1, 1}},
      {ticksAt(2024, 1, 1, 23, 30), 0, {2024, 1, 1}},
      {ticksAt(2024, 1, 1, 0, 30), -60, {2023, 12, 31}},
      {ticksAt(2024, 1, 1, 0, 30), 30, {2024, 1, 1}},
      {ticksAt(2024, 1, 1, 0, 30), -30, {2024, 1, 1}},  // exactly midnight local
      {ticksAt(2024, 1, 1, 0, 30), -31, {2023, 12, 31}},
      {ticksAt(2024, 2, 28, 23, 0), 120, {2024, 2, 29}},  // leap day
      {ticksAt(2023, 2, 28, 23, 0), 120, {2023, 3, 1}},
      {ticksAt(1900, 2, 28, 23, 0), 120, {1900, 3, 1}},   // century, not a leap year
      {ticksAt(2000, 2, 28, 23, 0), 120, {2000, 2, 29}},  // 400-year, a leap year
      {ticksAt(1969, 12, 31, 23, 30), 60, {1970, 1, 1}},
      {ticksAt(1970, 1, 1, 0, 30), -60, {1969, 12, 31}},
      {ticksAt(1601, 1, 1, 5, 0), -840, {1600, 12, 31}},
      {0, 0, {1, 1, 1}},
      {ticksAt(1, 1, 1, 23, 59), 14 * 60, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    const CivilDate got = StoredDate::localDate(c.utc, c.offsetMinutes);
    EXPECT_EQ(got, c.expected) << c.utc << " at " << c.offsetMinutes << " min: got " << got.year
                               << '-' << got.month << '-' << got.day;
  }
}

}  // namespace
