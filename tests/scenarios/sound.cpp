// The level's sounds through the automation driver: the taxi's engine note climbs as it gathers
// speed, the city hums from the start, the HUD's horn button sounds the horn, and the settings'
// sound switch holds every source under the global pause.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

json sourceAt(const json& audio, const std::string& path) {
  for (const json& s : audio["sources"])
    if (s["path"] == path) return s;
  ADD_FAILURE() << "no source at " << path << " in " << audio;
  return json::object();
}

TEST(Sound, TheTaxisEngineFollowsItsSpeedAndTheHornAndTheSoundSwitchWork) {
  DriverProcess taxi({"--scene", "GamePlay"});
  taxi.ok("wait 5.2");
  const std::string car = taxi.ok("car")["path"];
  const std::string engineNote = car + "/Sounds/Engine";
  // Eastbound in the lane at z = 93, a long straight ahead.
  taxi.ok("teleport 20 0.6 93 90");
  taxi.ok("frames 30");
  json audio = taxi.ok("audio");
  EXPECT_TRUE(sourceAt(audio, "CityAmbience")["playing"]) << "the street hums from the start";
  json note = sourceAt(audio, engineNote);
  EXPECT_TRUE(note["playing"]);
  double pitch = note["pitch"].get<double>(), volume = note["volume"].get<double>();
  EXPECT_LT(pitch, 0.8) << "idling";

  taxi.ok("drive 1 0 0");
  for (int step = 0; step < 3; ++step) {
    taxi.ok("wait 0.7");
    note = sourceAt(taxi.ok("audio"), engineNote);
    SCOPED_TRACE(taxi.ok("car")["speed"].dump() + " km/h");
    EXPECT_GT(note["pitch"].get<double>(), pitch + 0.05) << "faster, higher";
    EXPECT_GE(note["volume"].get<double>(), volume);
    pitch = note["pitch"].get<double>();
    volume = note["volume"].get<double>();
  }
  taxi.ok("drive 0 0 1");
  taxi.ok("wait 3");

  const int horns = sourceAt(taxi.ok("audio"), car + "/Sounds/Horn")["plays"];
  EXPECT_EQ(taxi.ok("press horn")["path"], "LevelUI/Hud/Horn");
  EXPECT_EQ(sourceAt(taxi.ok("audio"), car + "/Sounds/Horn")["plays"], horns + 1);

  // Sound off in the settings: the global pause, which every source plays under.
  taxi.ok("press openSettingPanel");
  taxi.ok("press soundOff");
  audio = taxi.ok("audio");
  EXPECT_TRUE(audio["paused"]);
  taxi.ok("press soundOn");
  EXPECT_FALSE(taxi.ok("audio")["paused"]);
  EXPECT_EQ(taxi.finish(), 0);
}

}  // namespace
