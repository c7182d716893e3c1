// Whole-game runs through the automation driver: launch, the menu, a level scene started cold.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

// Scene and clock are checked after 180, 181 and 182 frames, which pins the change to one exact
// frame. Realtime is the frame count over 60: 180 gives 3.0 and 182 gives 3.0 + 2/60, so a switch
// one frame early or late fails here.
TEST(Launch, TheMenuShowsThreeSecondsAfterLaunchAndNotBefore) {
  DriverProcess taxi;
  EXPECT_EQ(taxi.ok("scene")["scene"], "Startup");
  // The first scene starts in the first frame (1/60 s) and asks for the menu 3 s later, in the
  // frame at 3 s + 1/60; the menu replaces it as the following frame begins.
  json a = taxi.ok("frames 180");
  EXPECT_EQ(a["scene"], "Startup");
  EXPECT_NEAR(a["realtime"].get<double>(), 3.0, 1e-6);
  // Frame 181 is the one that asks for the menu, so the scene must still be the old one when it
  // ends.
  EXPECT_EQ(taxi.ok("frames 1")["scene"], "Startup");
  a = taxi.ok("frames 1");
  EXPECT_EQ(a["scene"], "MainMenu");
  EXPECT_NEAR(a["realtime"].get<double>(), 3.0 + 2.0 / 60, 1e-6);

  // The services came along, once each, and the menu's own copies removed themselves.
  EXPECT_EQ(taxi.ok("field soundManager instance")["value"]["path"], "SoundManager");
  EXPECT_EQ(taxi.ok("field AnalyticsManager Instance")["value"]["path"], "AnalyticsManager");
  // Four sources of the sound service (a copy left behind would add four more under the same
  // name); the menu's own sources, such as the daily rewards' chime, are not the service's.
  const json sources = taxi.ok("audio")["sources"];
  // Counted by path prefix, because the list holds the sources of the whole scene and not just the
  // service's.
  std::size_t service = 0;
  for (auto& s : sources) {
    if (s["path"].get<std::string>().starts_with("SoundManager/")) ++service;
    if (s["path"] == "SoundManager/bgSound") {
      EXPECT_EQ(s["plays"], 1) << "the music started once";
    }
  }
  EXPECT_EQ(service, 4u) << sources;
  EXPECT_EQ(taxi.finish(), 0);
}

// Both keys are checked as absent before the first frame, so the values read after it must have
// been written by that frame. The rest checks that the scene was built to match them: one level,
// one car, and the car at the level's start.
TEST(Launch, ALevelSceneStartedWithoutLevelAndPlayerUsesLevelOneAndCarOne) {
  DriverProcess taxi({"--scene", "GamePlay"});
  EXPECT_FALSE(taxi.ok("get level")["exists"]);
  EXPECT_FALSE(taxi.ok("get player")["exists"]);
  taxi.ok("frames 1");
  EXPECT_EQ(taxi.ok("get level")["int"], 1);
  EXPECT_EQ(taxi.ok("get player")["int"], 1);

  EXPECT_TRUE(taxi.ok("object Levels/Level1")["active"]);
  EXPECT_FALSE(taxi.ok("object Levels/Level2")["active"]);
  const json car = taxi.ok("field GameManager player")["value"];
  EXPECT_EQ(car["path"], "Players/car1");
  EXPECT_TRUE(car["active"]);
  // The car names count from 0, so saved player 1 is "car1" and not the first name in the row. The
  // elements are std::string because the path below is joined with +, which two plain character
  // pointers don't allow.
  for (std::string other : {"car0", "car2", "car3", "car4", "car5"})
    EXPECT_FALSE(taxi.ok("object Players/" + other)["active"]) << other;
  // The two positions are compared exactly, so the car may not have moved or settled at all during
  // the first frame.
  EXPECT_EQ(taxi.ok("object Players/car1")["position"],
            taxi.ok("object Levels/Level1/Start")["position"]);
  // The saved level is 1 while this field reads 0 in the same frame, so the two numbers can't be
  // compared directly.
  EXPECT_EQ(taxi.ok("field Levelloading currentlevel")["value"], 0);
  const json found = taxi.ok("locate Levelloading")["objects"];
  // An assertion that stops the test, since the next line indexes the first entry.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["path"], "Levelloading");
  // Uses send rather than ok because a refusal is the expected answer here and its "ok" value is
  // what is checked.
  EXPECT_FALSE(taxi.send("locate NoSuchClass")["ok"]);
}

// One process writes, ends, and has its folder copied; a second process started on the copy must
// read the same values. Whatever the first kept only in memory would be missing from the second.
TEST(Launch, TheSavedStateOutlivesTheProcess) {
  json first;
  {
    DriverProcess taxi;
    taxi.ok("set-int coins 250");
    // Sent and compared as text, so every digit and the sign must survive. The value lies far
    // outside the 32-bit range.
    taxi.ok("set-text PlayDate -8584975396854775808");
    // A second run over the same folder sees what the first wrote.
    std::error_code ec;
    const testsupport::TempFolder copy;
    // The first process has to end before the copy is made, so that nothing is writing to the
    // files while they are read. Its data folder must still exist after this call, as the next
    // line copies from it.
    taxi.finish();
    // The target folder already exists, so the contents of the data folder land directly in it,
    // without a subfolder. Passing ec turns a failed copy into the assertion below instead of an
    // exception.
    scenario::fs::copy(taxi.dataDir(), copy.path(), scenario::fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    DriverProcess again({"--data-dir", copy.path().string()});
    EXPECT_EQ(again.ok("get coins")["int"], 250);
    EXPECT_EQ(again.ok("get PlayDate")["text"], "-8584975396854775808");
    EXPECT_EQ(again.ok("get Coins")["exists"], false) << "keys are case-sensitive";
  }
}

// All commands go to one process in order, so each answer also shows that the refusals before it
// did no lasting harm. State carries over from case to case: the refused "loud" comes before the
// accepted 0.25, which is the volume checked at the end.
TEST(Driver, AnswersEveryLineAndGoesOnAfterAFailure) {
  DriverProcess taxi;
  struct Case {
    const char* command;
    bool ok;
  };
  for (const Case c : {Case{"fly to the moon", false},
                       Case{"frames -1", false},
                       Case{"frames many", false},
                       Case{"wait 0.5", true},
                       Case{"press nothingBoundToThis", false},
                       Case{"call soundManager noSuchOperation", false},
                       Case{"call NoSuchClass op", false},
                       Case{"call soundManager bgSoundVolume loud", false},
                       Case{"call soundManager bgSoundVolume 0.25", true},
                       Case{"field soundManager nothing", false},
                       Case{"object No/Such/Object", false},
                       Case{"focus sideways", false},
                       Case{"focus lost", true},
                       Case{"network satellite", false},
                       Case{"network none", true},
                       Case{"clock yesterday", false},
                       Case{"clock 2026-01-31T23:59:00", true},
                       Case{"utc-offset +25:00", false},
                       Case{"utc-offset +02:00", true},
                       Case{"set-int coins lots", false},
                       Case{"timescale", true}}) {
    const json a = taxi.send(c.command);
    EXPECT_EQ(a["ok"], c.ok) << c.command << " -> " << a;
    if (!c.ok) {
      // A refusal must say why. The type is tested first because get<std::string>() throws on a
      // value that isn't a string.
      EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << a;
    }
  }
  const json sources = taxi.ok("audio")["sources"];
  for (auto& s : sources)
    if (s["path"] == "SoundManager/bgSound") {
      // 0.25 is a power of two, so it passes through float or double without rounding.
      EXPECT_DOUBLE_EQ(s["volume"].get<double>(), 0.25);
    }
  // Compared with json::array() because a default-made json is null, which doesn't equal an empty
  // list.
  EXPECT_EQ(taxi.ok("events")["events"], json::array());
  EXPECT_EQ(taxi.ok("platform")["opened"], json::array());
  EXPECT_EQ(taxi.send("quit")["ok"], true);
  EXPECT_EQ(taxi.finish(), 0);
}

TEST(CommandLine, BadFlagsAreRefusedWithOneLineAndStatusTwo) {
  // The first list spells out its type so the others can be bare braces, which give the compiler
  // nothing to deduce from. Some values are nearly right: 2026-02-30 has the proper form but is no
  // real day, and 1280x720x3 begins with a valid size.
  for (std::vector<std::string> args : {std::vector<std::string>{"--headless", "--frames", "-3"},
                                        {"--headless", "--network", "satellite"},
                                        {"--headless", "--memory-mb", "0"},
                                        {"--headless", "--utc-offset", "2h"},
                                        {"--headless", "--clock", "2026-02-30T10:00:00"},
                                        {"--headless", "--frame-time", "0"},
                                        {"--headless", "--window-size", "1280"},
                                        {"--headless", "--window-size", "100x100"},
                                        {"--headless", "--window-size", "1280x720x3"},
                                        {"--headless", "--scene", "Moon"},
                                        {"--headless", "--no-such-flag"}}) {
    const auto r = scenario::runTaxi(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
  }
}

// The scene list is valid and the fault sits in the scene it names, so the message must lead to
// startup.json. Content faults end with status 1, unlike the 2 for bad flags.
TEST(CommandLine, ABadSceneFileStopsTheGameWithItsPlaceAndStatusOne) {
  const testsupport::TempFolder content;
  scenario::fs::create_directories(content / "scenes");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the game is started.
  std::ofstream(content / "scenes/scenes.json")
      << R"({"scenes": [{"name": "Startup", "file": "startup.json"}]})";
  std::ofstream(content / "scenes/startup.json")
      << R"({"scene": "Startup", "objects": [{"name": "A", "components": [{"type": "NoSuchScript"}]}]})";
  const auto r =
      scenario::runTaxi({"--headless", "--frames", "10", "--content", content.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.stderrText.find("startup.json"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("/objects/0/components/0"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("NoSuchScript"), std::string::npos) << r.stderrText;
}

// Faults the JSON parser or the file system run into are refused like any other: one line with
// the file, the place and the reason, and status 1, never an abort.
TEST(CommandLine, AFaultTheParserOrTheFileSystemMeetsIsRefusedLikeAnyOther) {
  struct Case {
    const char* name;
    std::string startup;
    std::string place;
    std::string reason;
  };
  // Five thousand levels of children, refused where the parse gives up (each level is two).
  std::string deep = R"({"objects": [)", deepPlace = "/objects/0";
  // Each round opens an object and an array, and the next loop closes as many, so the text is
  // well-formed and only its depth is at fault.
  for (int i = 0; i < 5000; ++i) deep += R"({"name": "N", "children": [)";
  for (int i = 0; i < 5000; ++i) deep += "]}";
  deep += "]}";
  // The root object is level 1, "objects" level 2 and its first entry level 3; each "/children/0"
  // adds two. After 255 of them the depth is 3 + 2 * 255 = 513, the first past 512.
  for (int i = 0; i < 255; ++i) deepPlace += "/children/0";
  // One case each for nesting, number range and file access. 1e400 is valid JSON but exceeds the
  // largest double, about 1.8e308.
  for (const Case& c :
       {Case{"deep", deep, deepPlace, "nested deeper than 512 levels"},
        Case{"number", R"({"objects": [{"name": "A", "transform": {"scale": [1, 1e400, 1]}}]})",
             "/objects/0/transform/scale/1", "number out of range"},
        Case{"include loop", R"({"objects": [{"include": "loop-a.json"}]})", "/objects/0/include",
             "cannot read 'loop-a.json'"}}) {
    const testsupport::TempFolder content;
    scenario::fs::create_directories(content / "scenes");
    std::ofstream(content / "scenes/scenes.json")
        << R"({"scenes": [{"name": "Startup", "file": "startup.json"}]})";
    std::ofstream(content / "scenes/startup.json") << c.startup;
    // The two links point at each other, so opening either fails in the file system, before any
    // JSON is read. The targets are bare names, resolved in the folder that holds the links.
    scenario::fs::create_symlink("loop-b.json", content / "scenes/loop-a.json");
    scenario::fs::create_symlink("loop-a.json", content / "scenes/loop-b.json");
    const auto r =
        scenario::runTaxi({"--headless", "--frames", "10", "--content", content.path().string()});
    EXPECT_EQ(r.status, 1) << c.name;
    // The message must begin with file, place and reason in this order. For the link loop the
    // place is the include in startup.json, not the file that couldn't be read.
    const std::string lead = (content / "scenes/startup.json").string() + ": " + c.place + ": ";
    EXPECT_EQ(r.stderrText.substr(0, lead.size()), lead) << c.name << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.reason), std::string::npos) << c.name << ": " << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
  }
}

TEST(CommandLine, AHeadlessRunOfSixHundredFramesEndsCleanly) {
  const testsupport::TempFolder dir;
  const auto r =
      scenario::runTaxi({"--headless", "--frames", "600", "--data-dir", dir.path().string()});
  EXPECT_EQ(r.status, 0) << r.stderrText;
  EXPECT_TRUE(scenario::fs::exists(dir / "save.db"));
}

}  // namespace

namespace {

// A scene of buttons bound to the sound service, from tests/fixtures/content.
TEST(Driver, PressesButtonsAsAPlayerWould) {
  DriverProcess taxi({"--content", std::string(TAXI_SOURCE_DIR) + "/tests/fixtures/content"});
  taxi.ok("frames 1");
  const json buttons = taxi.ok("buttons")["buttons"];
  ASSERT_EQ(buttons.size(), 4u) << "the switched-off button is not listed: " << buttons;
  // The whole object is compared, so an extra or missing key fails too. A button without an
  // argument lists null.
  EXPECT_EQ(buttons[0], (json{{"path", "Panel/Locked"},
                              {"call", "soundManager.onClickButton"},
                              {"arg", nullptr},
                              {"interactable", false}}));
  EXPECT_EQ(buttons[2]["arg"], 0.25);

  taxi.ok("set-int sound 1");
  // The locked button is skipped; the first interactable one bound to the operation is pressed.
  EXPECT_EQ(taxi.ok("press onClickButton")["path"], "Panel/Click");
  EXPECT_EQ(taxi.ok("object SoundManager/btnclick")["plays"], 1);
  // Two buttons share this operation, and the argument decides which is pressed: 1 finds Loud and
  // 0.25 finds Quiet. The operation may be given with or without its class name.
  EXPECT_EQ(taxi.ok("press soundManager.bgSoundVolume 1")["path"], "Panel/Loud");
  EXPECT_EQ(taxi.ok("object SoundManager/bgSound")["volume"], 1.0);
  EXPECT_EQ(taxi.ok("press bgSoundVolume 0.25")["path"], "Panel/Quiet");
  EXPECT_EQ(taxi.ok("object SoundManager/bgSound")["volume"], 0.25);
  EXPECT_FALSE(taxi.send("press bgSoundVolume 0.5")["ok"]) << "no button carries that argument";

  // Calls the operation directly, with no button involved; the play count shows that it took
  // effect.
  taxi.ok("call soundManager maleTaxiAudio");
  EXPECT_EQ(taxi.ok("object SoundManager/maleAudio")["plays"], 1);
}

}  // namespace
