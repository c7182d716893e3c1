/*
 * Checks how ControlledPlatform answers queries and handles actions, first standing alone and then
 * wrapped around a host Platform. Alone, it answers from fixed defaults until a setter replaces
 * them. With a host, unset values are read through to it at call time, while set values win.
 * Actions go the other way: calls made on the platform are recorded or kept in it, and some are
 * also passed on to the host, whose public fields show what arrived. The tests build their own
 * platform and host, so no state passes between them, and the last one covers turning Reachability
 * values into text and back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/ControlledPlatform.h"
#include "tests/support/Utc.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using SysTime = Platform::SysTime;
using testsupport::utc;

// A host whose every answer differs from ControlledPlatform's defaults, so a value that silently
// fell back to a default instead of the host shows up.
class FakeHost final : public Platform {
 public:
  Reachability reachability() override { return Reachability::mobile; }
  int systemMemoryMB() override { return 1536; }
  void setScreenNeverSleeps(bool never) override { neverSleeps = never; }
  bool screenNeverSleeps() override { return neverSleeps; }
  void openURL(const std::string& url) override { urls.push_back(url); }
  // Sets a flag and nothing more, so a test can tell whether a quit on the wrapping platform was
  // passed on.
  void quit() override { quitFlag = true; }
  bool quitRequested() override { return quitFlag; }
  // Keeps the duration only; the strength has to be checked through ControlledPlatform's own
  // record.
  void vibrate(int ms, float) override { vibrations.push_back(ms); }
  SysTime now() override { return clock; }
  int utcOffsetMinutes() override { return -300; }
  // Info and error lines share one list, so a single emptiness check covers both kinds.
  void logInfo(const std::string& line) override { logs.push_back(line); }
  void logError(const std::string& line) override { logs.push_back(line); }

  bool neverSleeps = true;
  bool quitFlag = false;
  SysTime clock = utc(2031, 7, 4, 9, 15);
  std::vector<std::string> urls;
  std::vector<std::string> logs;
  std::vector<int> vibrations;
};

TEST(ControlledPlatform, DefaultsWithoutHost) {
  ControlledPlatform p;
  EXPECT_EQ(p.reachability(), Reachability::wifi);
  EXPECT_EQ(p.systemMemoryMB(), 4096);
  EXPECT_EQ(p.utcOffsetMinutes(), 0);
  // The default clock is a fixed moment, not the machine's time, so runs give the same result on
  // any day.
  EXPECT_EQ(p.now(), utc(2026, 1, 1, 12));
  EXPECT_FALSE(p.screenNeverSleeps());
  EXPECT_FALSE(p.quitRequested());
  EXPECT_TRUE(p.openedURLs().empty());
  EXPECT_TRUE(p.logLines().empty());
}

TEST(ControlledPlatform, SettersOverrideDefaults) {
  ControlledPlatform p;
  p.setReachability(Reachability::none);
  p.setSystemMemoryMB(512);
  p.setUtcOffsetMinutes(330);
  p.setClock(utc(2026, 1, 31, 23, 59));
  EXPECT_EQ(p.reachability(), Reachability::none);
  EXPECT_EQ(p.systemMemoryMB(), 512);
  EXPECT_EQ(p.utcOffsetMinutes(), 330);
  EXPECT_EQ(p.now(), utc(2026, 1, 31, 23, 59));

  // A later value replaces an earlier one rather than being stuck at the first.
  p.setReachability(Reachability::mobile);
  EXPECT_EQ(p.reachability(), Reachability::mobile);
}

TEST(ControlledPlatform, AdvanceMovesTheClockAndNothingElse) {
  ControlledPlatform p;
  const SysTime start = p.now();
  // Both steps are exact in binary, 0.25 s + 1.25 s = 1500 ms, so the clock can be compared for
  // equality without a tolerance.
  p.advance(0.25);
  p.advance(1.25);
  EXPECT_EQ(p.now(), start + 1500ms);

  // The clock never runs backwards or jumps on a bad frame time.
  for (double bad : {-1.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    // NaN compares false with everything, so a plain "less than or equal to zero" test would let
    // it through, and positive infinity passes a "greater than zero" test. Neither can be turned
    // into a whole number of clock ticks.
    p.advance(bad);
  }
  EXPECT_EQ(p.now(), start + 1500ms);

  // Changing zone keeps the UTC moment.
  p.setUtcOffsetMinutes(-480);
  EXPECT_EQ(p.now(), start + 1500ms);

  // setClock is the new base: time advanced before it does not carry over.
  p.setClock(utc(2027, 6, 1));
  EXPECT_EQ(p.now(), utc(2027, 6, 1));
  p.advance(2.0);
  EXPECT_EQ(p.now(), utc(2027, 6, 1, 0, 0, 2));
}

TEST(ControlledPlatform, TenSecondsOfSixtyHertzFramesStayOnTime) {
  // Rounding each frame to a coarse unit (milliseconds) would lose 0.4 s over these 600 frames.
  ControlledPlatform p;
  const SysTime start = p.now();
  for (int frame = 0; frame < 600; ++frame) p.advance(1.0 / 60.0);
  const auto error = p.now() - start - 10s;
  // The limit leaves room for nanosecond rounding: cutting 16,666,666.67 ns to 16,666,666 loses
  // about 0.4 us over 600 frames. Cutting to whole microseconds would lose about 400 us and fail.
  EXPECT_LT(std::chrono::abs(error), 1us);
}

TEST(ControlledPlatform, RecordsActionsInOrder) {
  ControlledPlatform p;
  p.openURL("https://example.com/a");
  p.openURL("https://example.com/b");
  // Repeating the first address shows that duplicates are kept and that the list follows call
  // order.
  p.openURL("https://example.com/a");
  EXPECT_EQ(p.openedURLs(),
            (std::vector<std::string>{"https://example.com/a", "https://example.com/b",
                                      "https://example.com/a"}));

  p.setScreenNeverSleeps(true);
  EXPECT_TRUE(p.screenNeverSleeps());
  p.setScreenNeverSleeps(false);
  EXPECT_FALSE(p.screenNeverSleeps());

  p.quit();
  EXPECT_TRUE(p.quitRequested());

  p.logInfo("fare started");
  p.logError("meter jammed");
  p.logInfo("fare ended");
  EXPECT_EQ(p.logLines(),
            (std::vector<std::string>{"fare started", "error: meter jammed", "fare ended"}));
}

TEST(ControlledPlatform, LogsFromManyThreadsAreAllKeptInEachThreadsOrder) {
  ControlledPlatform p;
  constexpr int kThreads = 4;
  constexpr int kLines = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The platform is shared by reference because it is the object under contention; t is copied
    // because the loop changes it while threads are running.
    threads.emplace_back([&p, t] {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = std::to_string(t) + ":" + std::to_string(i);
        if (i % 2 == 0) {
          // Alternating by parity makes both log calls compete for the same record, and lets the
          // reader work out from the number alone which prefix a line should have.
          p.logInfo(line);
        } else {
          p.logError(line);
        }
      }
    });
  }
  // Joining must come before the lines are read, or some could still be on their way. Destroying a
  // thread that is still joinable would also end the program.
  for (auto& th : threads) th.join();

  const std::vector<std::string> lines = p.logLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  // next[t] is the number expected in the next line from thread t. Threads may interleave freely,
  // but within one thread the numbers must run 0, 1, 2 and so on.
  std::vector<int> next(kThreads, 0);
  for (std::string line : lines) {
    const bool error = line.rfind("error: ", 0) == 0;
    // Seven is the length of "error: ". For example "error: 2:17" becomes "2:17", giving t = 2 and
    // i = 17, and 17 is odd, so the prefix was due.
    if (error) line.erase(0, 7);
    const int t = std::stoi(line.substr(0, line.find(':')));
    const int i = std::stoi(line.substr(line.find(':') + 1));
    ASSERT_EQ(i, next[t]) << "thread " << t << " lines out of order";
    EXPECT_EQ(error, i % 2 == 1);
    ++next[t];
  }
}

TEST(ControlledPlatform, EchoWritesLogsToStandardError) {
  ControlledPlatform p;
  // Standard error is redirected from here until GetCapturedStderr, which ends the capture and
  // returns the text. The first line is logged before setEcho, which shows that echo starts off.
  testing::internal::CaptureStderr();
  p.logInfo("quiet line");
  p.setEcho(true);
  p.logInfo("loud info");
  p.logError("loud error");
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err.find("quiet line"), std::string::npos);
  EXPECT_NE(err.find("loud info"), std::string::npos);
  EXPECT_NE(err.find("loud error"), std::string::npos);
  // Echoing does not replace recording.
  EXPECT_EQ(p.logLines(),
            (std::vector<std::string>{"quiet line", "loud info", "error: loud error"}));
}

TEST(ControlledPlatformWithHost, UnsetValuesComeFromTheHost) {
  FakeHost host;
  // The platform keeps using the host through this pointer, so the host is declared first and is
  // therefore destroyed last.
  ControlledPlatform p(&host);
  EXPECT_EQ(p.reachability(), Reachability::mobile);
  EXPECT_EQ(p.systemMemoryMB(), 1536);
  EXPECT_EQ(p.utcOffsetMinutes(), -300);
  EXPECT_TRUE(p.screenNeverSleeps());
  EXPECT_EQ(p.now(), host.clock);

  // Still live, not a copy taken at construction.
  host.clock += 5min;
  EXPECT_EQ(p.now(), host.clock);
  host.quitFlag = true;
  // A quit flagged by the host counts even though quit was never called on p.
  EXPECT_TRUE(p.quitRequested());
}

TEST(ControlledPlatformWithHost, OverridesWinOverTheHost) {
  FakeHost host;
  ControlledPlatform p(&host);
  p.setReachability(Reachability::none);
  p.setSystemMemoryMB(8192);
  p.setUtcOffsetMinutes(60);
  p.setClock(utc(2026, 1, 1, 23, 59));
  // 23:59 plus 60 s lands exactly on midnight, so the expected value is the start of 2 January.
  p.advance(60.0);

  EXPECT_EQ(p.reachability(), Reachability::none);
  EXPECT_EQ(p.systemMemoryMB(), 8192);
  EXPECT_EQ(p.utcOffsetMinutes(), 60);
  EXPECT_EQ(p.now(), utc(2026, 1, 2));
  host.clock += 1h;
  EXPECT_EQ(p.now(), utc(2026, 1, 2)) << "a set clock must not follow the host's";
}

TEST(ControlledPlatformWithHost, ActionsReachTheHostAndAreRecorded) {
  FakeHost host;
  ControlledPlatform p(&host);
  p.openURL("https://example.com/rate");
  // The host starts with true, so false is a visible change on both sides.
  p.setScreenNeverSleeps(false);
  p.quit();
  p.logInfo("hello");
  p.vibrate(120, 0.5f);
  p.vibrate(300, 1.f);

  EXPECT_EQ(host.urls, std::vector<std::string>{"https://example.com/rate"});
  EXPECT_EQ(p.openedURLs(), std::vector<std::string>{"https://example.com/rate"});
  EXPECT_FALSE(host.neverSleeps);
  EXPECT_FALSE(p.screenNeverSleeps());
  EXPECT_TRUE(p.quitRequested());
  // Quitting is the app's decision, read from this platform; logs go through setEcho, so a host
  // that prints would not print them twice.
  EXPECT_FALSE(host.quitFlag);
  EXPECT_TRUE(host.logs.empty());
  // A rumble is felt on the device and kept for the tests.
  EXPECT_EQ(host.vibrations, (std::vector<int>{120, 300}));
  // Stops the test if the count is wrong, since indexing the second entry below would otherwise
  // read past the end.
  ASSERT_EQ(p.vibrations().size(), 2u);
  EXPECT_EQ(p.vibrations()[1].ms, 300);
  EXPECT_FLOAT_EQ(p.vibrations()[1].strength, 1.f);
}

TEST(Reachability, NamesRoundTripAndBadTextIsRejected) {
  for (Reachability r : {Reachability::none, Reachability::mobile, Reachability::wifi}) {
    // Starts from a value other than the expected one, so a parser that returned true without
    // writing its result would be caught.
    Reachability parsed = r == Reachability::none ? Reachability::wifi : Reachability::none;
    ASSERT_TRUE(parseReachability(reachabilityName(r), parsed)) << reachabilityName(r);
    EXPECT_EQ(parsed, r);
  }
  EXPECT_STREQ(reachabilityName(Reachability::mobile), "mobile");

  // These cases pin an exact, whole-text match: "WiFi" fails on case, "wifi " on the trailing
  // space and "nonee" on the extra letter after a valid name.
  for (const char* bad : {"", "WiFi", "wifi ", "cellular", "offline", "nonee"}) {
    Reachability out = Reachability::mobile;
    EXPECT_FALSE(parseReachability(bad, out)) << '"' << bad << '"';
    EXPECT_EQ(out, Reachability::mobile) << "a rejected text must leave the value alone";
  }
}

}  // namespace
}  // namespace engine
