// What the automation driver makes of awkward input: every line, whatever its bytes, gets exactly
// one JSON answer and the driver goes on; a number its type cannot hold is refused, not used.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Runs the driver over the lines at once (so a line it skipped shows as a missing answer, not as
// a test waiting forever) and parses one answer per line.
std::vector<json> answers(const scenario::fs::path& data, const std::vector<std::string>& input,
                          int& status) {
  std::string text;
  for (auto& l : input) text += l + "\n";
  const auto run = scenario::runTaxi({"--headless", "--driver", "--data-dir", data.string()}, text);
  status = run.status;
  std::vector<json> out;
  for (auto& l : lines(run.stdoutText)) out.push_back(json::parse(l));  // throws when not JSON
  return out;
}

TEST(DriverInput, BytesThatAreNotUtf8AndBlankLinesAreAnswered) {
  const std::string stored = std::string("a\xff") + "b\xc3\x28" + "c\x80";
  const testsupport::TempFolder data;
  const std::vector<std::string> input{
      "\xff",                                           // not a UTF-8 byte anywhere
      "nosuch \xc3\x28",                                // a lead byte without its continuation
      "\x80",                                           // a lone continuation byte
      "",                                               // blank lines
      " \t ",                                           //
      "set-text k " + stored,                           // stored as given
      "get k",                                          //
      "call AnalyticsManager generalAnalytics x\x80y",  // an event name with such a byte
      "events",                                         //
  };
  int status = -1;
  const auto got = answers(data.path(), input, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(got.size(), input.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(got[i]["ok"].is_boolean()) << got[i];
    EXPECT_TRUE(got[i]["ok"] || got[i]["error"].is_string()) << got[i];
  }
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_FALSE(got[i]["ok"]) << got[i];
  for (std::size_t i : {3u, 4u}) EXPECT_EQ(got[i]["error"], "empty command") << got[i];
  EXPECT_TRUE(got[5]["ok"]) << got[5];
  const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD
  EXPECT_EQ(got[6]["text"], "a" + replaced + "b" + replaced + "(c" + replaced) << got[6];
  EXPECT_EQ(got[8]["events"].back(), "x" + replaced + "y") << got[8];

  // The stored bytes stay as they were: a later run reading the key answers too.
  const auto later = answers(data.path(), {"get k"}, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0]["text"], got[6]["text"]);
}

TEST(DriverInput, NumbersOutsideWhatTheirTypeHoldsAreRefused) {
  DriverProcess taxi({"--scene", "Playground"});
  taxi.ok("frames 30");
  const json car = taxi.ok("car");
  const json clock = taxi.ok("frames 0");

  struct Bad {
    const char* command;
    const char* argument;  // named in the error, with the range it must lie in
    const char* range;
  };
  const Bad table[] = {
      {"teleport 1e300 0 0", "teleport: X", "3.40282e+38"},
      {"teleport 0 -1e39 0", "teleport: Y", "3.40282e+38"},
      {"teleport 0 0 nan", "teleport: Z", "3.40282e+38"},
      {"teleport 0 1 0 inf", "teleport: YAW", "3.40282e+38"},
      {"drive nan 0 0", "drive: THROTTLE", "-1 to 1"},
      {"drive 0 -inf 0", "drive: STEER", "-1 to 1"},
      {"drive 0 0 1e39", "drive: BRAKE", "-1 to 1"},
      {"wait 1e18", "wait: SECONDS", "10000000 frames"},
      {"wait 1e400", "wait: SECONDS", "10000000 frames"},
      {"wait infinity", "wait: SECONDS", "10000000 frames"},
      {"wait -0.5", "wait: SECONDS", "10000000 frames"},
      {"frames 99999999999999999999", "frames: N", "0 to 10000000"},
      {"frames 10000001", "frames: N", "0 to 10000000"},
      {"frames -1", "frames: N", "0 to 10000000"},
      {"set-int k 2147483648", "set-int: N", "-2147483648 to 2147483647"},
      {"set-int k -99999999999999999999", "set-int: N", "-2147483648 to 2147483647"},
      {"set-int k nan", "set-int: N", "-2147483648 to 2147483647"},
  };
  for (const Bad& bad : table) {
    const json a = taxi.send(bad.command);
    EXPECT_FALSE(a["ok"]) << bad.command;
    const std::string error = a.value("error", "");
    EXPECT_NE(error.find(bad.argument), std::string::npos) << bad.command << ": " << error;
    EXPECT_NE(error.find(bad.range), std::string::npos) << bad.command << ": " << error;
  }
  EXPECT_EQ(taxi.ok("car")["position"], car["position"]) << "refused teleports leave the car";
  EXPECT_EQ(taxi.ok("frames 0")["realtime"], clock["realtime"]) << "refused waits run nothing";
  EXPECT_FALSE(taxi.ok("get k")["exists"]);

  // Good values still go through: the lowest 32-bit integer, an ordinary teleport.
  taxi.ok("set-int k -2147483648");
  EXPECT_EQ(taxi.ok("get k")["int"], -2147483648LL);
  taxi.ok("teleport 3 1 -2 90");
  const json moved = taxi.ok("car");
  const double want[] = {3, 1, -2};
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(moved["position"][axis].get<double>(), want[axis], 1e-4) << moved;
}

}  // namespace
