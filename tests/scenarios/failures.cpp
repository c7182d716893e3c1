// A failure a script's guard drops, seen from outside: silent to the player and to the platform's
// log, but one debug line on standard error with --log-level debug.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::json;

// A content folder whose only scene holds the sound service with none of its sources set.
class SceneWithoutSounds : public ::testing::Test {
 protected:
  SceneWithoutSounds() {
    scenario::fs::create_directories(content / "scenes");
    std::ofstream(content / "scenes/scenes.json")
        << R"({"scenes": [{"name": "Startup", "file": "startup.json"}]})";
    std::ofstream(content / "scenes/startup.json") << R"({"scene": "Startup", "objects": [
               {"name": "SoundManager", "components": [{"type": "soundManager"}]}]})";
  }
  // Clicks a button's sound with sound on, then asks for the platform's log.
  scenario::Finished click(std::vector<std::string> extra) {
    std::vector<std::string> args{"--headless", "--driver",
                                  "--content",  content.path().string(),
                                  "--data-dir", data.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return scenario::runTaxi(args, "set-int sound 1\ncall soundManager onClickButton\nplatform\n");
  }
  static json lastAnswer(const std::string& out) {
    const auto end = out.find_last_not_of('\n');
    return json::parse(out.substr(out.rfind('\n', end) + 1));
  }

  const testsupport::TempFolder content, data;
};

TEST_F(SceneWithoutSounds, AtDebugTheDroppedFailureIsNamedOnStandardErrorOnly) {
  const auto r = click({"--log-level", "debug"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const auto at = r.stderrText.find("[debug] dropped in soundManager.onClickButton (");
  ASSERT_NE(at, std::string::npos) << r.stderrText;
  const std::string line = r.stderrText.substr(at, r.stderrText.find('\n', at) - at);
  EXPECT_NE(line.find("game/core/soundManager.cpp:"), std::string::npos) << line;
  EXPECT_NE(line.find("): missing reference to AudioSource"), std::string::npos) << line;

  const json platform = lastAnswer(r.stdoutText);
  ASSERT_TRUE(platform["log"].is_array()) << platform;
  for (const auto& l : platform["log"]) {
    EXPECT_EQ(l.get<std::string>().find("onClickButton"), std::string::npos) << l;
    EXPECT_EQ(l.get<std::string>().find("missing reference"), std::string::npos) << l;
  }
}

TEST_F(SceneWithoutSounds, AtTheDefaultLevelTheDropIsSilent) {
  for (std::vector<std::string> level : {std::vector<std::string>{}, {"--log-level", "info"}}) {
    const auto r = click(level);
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("[debug]"), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("onClickButton"), std::string::npos) << r.stderrText;
  }
}

// The game's information lines (the ad service's event lines here) stay in the platform's log at
// every level; `--log-level error` only keeps them off standard error.
TEST(CommandLine, ErrorLevelKeepsInformationOffStandardErrorButInThePlatformLog) {
  const std::string line = "HandleRewardedAdLoaded event received";
  for (const char* level : {"info", "error"}) {
    SCOPED_TRACE(level);
    const testsupport::TempFolder data;
    const auto r = scenario::runTaxi(
        {"--headless", "--driver", "--data-dir", data.path().string(), "--log-level", level},
        "wait 2\nplatform\n");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const json platform = json::parse(r.stdoutText.substr(r.stdoutText.find('\n') + 1));
    EXPECT_NE(platform.dump().find(line), std::string::npos) << platform;
    EXPECT_EQ(r.stderrText.find(line) != std::string::npos, std::string(level) == "info")
        << r.stderrText;
  }
}

TEST(CommandLine, AnUnknownLogLevelIsRefusedWithOneLineAndStatusTwo) {
  for (const char* bad : {"verbose", "DEBUG", ""}) {
    const auto r = scenario::runTaxi({"--headless", "--frames", "1", "--log-level", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("--log-level"), std::string::npos) << r.stderrText;
  }
}

}  // namespace
