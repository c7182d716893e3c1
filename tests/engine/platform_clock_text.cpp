#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/platform/ClockText.h"
#include "engine/platform/ControlledPlatform.h"
#include "tests/support/Utc.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using SysTime = Platform::SysTime;
using testsupport::utc;

TEST(ClockText, ParseUtcOffset) {
  const struct {
    const char* text;
    int minutes;
  } good[] = {{"+02:00", 120}, {"-05:30", -330}, {"+00:00", 0},    {"-00:00", 0},
              {"Z", 0},        {"+05:45", 345},  {"+23:59", 1439}, {"-12:00", -720}};
  for (const auto& c : good) {
    EXPECT_EQ(parseUtcOffset(c.text), c.minutes) << c.text;
  }

  for (const char* bad : {"+2", "+24:00", "02:00", "+02:60", "+0200", "+2:00", "+02:0", "z", "",
                          " +02:00", "+02:00 ", "UTC", "+ab:cd", "--02:00", "+02:00Z"}) {
    EXPECT_EQ(parseUtcOffset(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(ClockText, FormatUtcOffsetRoundTripsEveryOffset) {
  EXPECT_EQ(formatUtcOffset(0), "+00:00");
  EXPECT_EQ(formatUtcOffset(120), "+02:00");
  EXPECT_EQ(formatUtcOffset(-330), "-05:30");
  EXPECT_EQ(formatUtcOffset(-45), "-00:45");
  for (int m = -1439; m <= 1439; ++m) {
    ASSERT_EQ(parseUtcOffset(formatUtcOffset(m)), m) << formatUtcOffset(m);
  }
}

TEST(ClockText, ParseClockLocalAndAbsolute) {
  const struct {
    const char* text;
    int offset;  // the device's zone; only used when the text has none
    SysTime expected;
  } cases[] = {
      // Local wall time: UTC = wall - offset, crossing day, month and year boundaries.
      {"2026-01-31T23:59:00", 120, utc(2026, 1, 31, 21, 59)},
      {"2026-01-31T23:59", 120, utc(2026, 1, 31, 21, 59)},
      {"2026-01-01T00:30:00", 120, utc(2025, 12, 31, 22, 30)},
      {"2026-01-31T23:59:00", -300, utc(2026, 2, 1, 4, 59)},
      {"2026-06-15T08:00:00", 0, utc(2026, 6, 15, 8)},
      {"2024-02-29T12:00:00", 0, utc(2024, 2, 29, 12)},
      {"2026-02-28T23:30:00", -60, utc(2026, 3, 1, 0, 30)},
      // An explicit zone is an absolute moment whatever the device's zone.
      {"2026-01-31T23:59:00Z", 120, utc(2026, 1, 31, 23, 59)},
      {"2026-01-31T23:59:00+02:00", -300, utc(2026, 1, 31, 21, 59)},
      {"2026-03-01T01:00+05:30", 0, utc(2026, 2, 28, 19, 30)},
      {"2026-12-31T23:59:59-05:30", 60, utc(2027, 1, 1, 5, 29, 59)},
  };
  for (const auto& c : cases) {
    const auto parsed = parseClock(c.text, c.offset);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text << " at offset " << c.offset;
  }
}

TEST(ClockText, ParseClockRejectsBadText) {
  for (const char* bad : {
           "2026-02-30T10:00:00",        // no such day
           "2025-02-29T10:00:00",        // not a leap year
           "2026-13-01T00:00:00",        // month 13
           "2026-00-10T00:00:00",        // month 0
           "2026-01-32T00:00:00",        // day 32
           "2026-04-31T00:00:00",        // April has 30 days
           "2026-01-01T24:00:00",        // hour 24
           "2026-01-01T12:60:00",        // minute 60
           "2026-01-01T12:00:60",        // no leap seconds
           "2026-1-01T00:00",            // one-digit month
           "2026-01-01 12:00:00",        // space for T
           "2026-01-01",                 // date only
           "2026-01-01T12",              // no minutes
           "2026-01-01T12:00:",          // dangling colon
           "2026-01-01T12:00:00.5",      // fractions are not taken
           "2026-01-01T12:00:00+2",      // short offset
           "2026-01-01T12:00:00+24:00",  // offset out of range
           "2026-01-01T12:00:00ZZ",      // trailing junk
           "2026-01-01T12:00:00 ",       // trailing space
           "2300-01-01T00:00:00",        // beyond what the clock holds
           "1899-12-31T23:59:59",        // before it
           "",
       }) {
    EXPECT_EQ(parseClock(bad, 0), std::nullopt) << '"' << bad << '"';
  }
}

TEST(ClockText, FormatClockLocal) {
  const struct {
    SysTime utc;
    int offset;
    const char* expected;
  } cases[] = {
      {utc(2026, 1, 1, 12), 0, "2026-01-01T12:00:00"},
      {utc(2026, 1, 31, 22, 30), 120, "2026-02-01T00:30:00"},
      {utc(2026, 1, 31, 22, 30), -330, "2026-01-31T17:00:00"},
      {utc(2026, 12, 31, 23, 0), 60, "2027-01-01T00:00:00"},
      {utc(2024, 2, 28, 23, 0), 120, "2024-02-29T01:00:00"},
      // Fractions are dropped, even just before a new day...
      {utc(2026, 1, 31, 23, 59, 59) + 999ms, 0, "2026-01-31T23:59:59"},
      // ...and before 1970, where truncating toward zero would land on the wrong second.
      {utc(1970, 1, 1) - 500ms, 0, "1969-12-31T23:59:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatClockLocal(c.utc, c.offset), c.expected);
  }
}

TEST(ClockText, FormattedTextParsesBackToTheSameMoment) {
  for (SysTime t :
       {utc(2026, 1, 31, 23, 59), utc(1999, 12, 31, 23, 59, 59), utc(2100, 3, 1, 0, 0, 1)}) {
    for (int offset : {-720, -330, 0, 60, 345, 840}) {
      const std::string local = formatClockLocal(t, offset);
      EXPECT_EQ(parseClock(local, offset), t) << local << " at " << offset;
      // Local text plus its offset is absolute: the device's zone no longer matters.
      EXPECT_EQ(parseClock(local + formatUtcOffset(offset), offset + 90), t) << local;
    }
  }
}

TEST(ClockText, MinuteBeforeLocalMidnightThenZoneChange) {
  // How a test drives the game over a day boundary: set local time, play a minute, change zone.
  ControlledPlatform p;
  p.setUtcOffsetMinutes(120);
  const auto start = parseClock("2026-01-31T23:59:00", p.utcOffsetMinutes());
  ASSERT_TRUE(start.has_value());
  p.setClock(*start);
  EXPECT_EQ(formatClockLocal(p.now(), p.utcOffsetMinutes()), "2026-01-31T23:59:00");

  for (int frame = 0; frame < 60; ++frame) p.advance(1.0);
  EXPECT_EQ(formatClockLocal(p.now(), p.utcOffsetMinutes()), "2026-02-01T00:00:00");

  // Flying west takes the traveller back across midnight; the UTC moment is unchanged.
  const SysTime before = p.now();
  p.setUtcOffsetMinutes(*parseUtcOffset("-05:00"));
  EXPECT_EQ(p.now(), before);
  EXPECT_EQ(formatClockLocal(p.now(), p.utcOffsetMinutes()), "2026-01-31T17:00:00");
}

}  // namespace
}  // namespace engine
