// Levels played through the real executable: from the menu's level button to the complete panel
// (and back into the last drop-off, which pays no more), a level lost on the countdown with its
// reason on the fail panel, and the 500-coin video on the fail panel.
#include <gtest/gtest.h>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

bool showing(DriverProcess& taxi, const std::string& cls, const std::string& field) {
  const json v = taxi.ok("field " + cls + " " + field)["value"];
  return !v.is_null() && v["active"].get<bool>();
}

int saved(DriverProcess& taxi, const std::string& key) {
  return taxi.ok("get " + key)["int"].get<int>();
}

json events(DriverProcess& taxi) { return taxi.ok("events")["events"]; }

bool logged(DriverProcess& taxi, const std::string& name) {
  for (const auto& e : events(taxi))
    if (e == name) return true;
  return false;
}

// From a fresh start through the menu: car 0, level `level`; the level scene is running after.
void playFromTheMenu(DriverProcess& taxi, int level) {
  ASSERT_EQ(taxi.ok("wait 3.1")["scene"], "MainMenu");
  taxi.ok("press openGaragePanel");
  taxi.ok("press selectCar");
  taxi.ok("press openLevelSelectionPanel");
  taxi.ok("press levelOpen " + std::to_string(level));
  ASSERT_EQ(taxi.ok("wait 5.1")["scene"], "GamePlay");
  taxi.ok("wait 0.5");  // the countdown starts 0.2 s after the scene
}

TEST(PlayLevel, LevelOneFromItsButtonToTheCompletePanelWithThreeStars) {
  DriverProcess taxi;
  playFromTheMenu(taxi, 1);
  EXPECT_TRUE(logged(taxi, "LevelStart1")) << events(taxi);
  EXPECT_EQ(taxi.ok("car")["path"], "Players/car0");

  // Drive point to point the quick way: put the taxi inside each point the chain shows, and give
  // each stop time for its camera shot, the walk and the message.
  int stops = 0;
  json last;  // the point entered last: at the end, the final drop-off
  auto completed = [&] {
    return showing(taxi, "GameManager", "congratsPanel") ||
           showing(taxi, "GameManager", "completePanel");
  };
  while (!completed() && stops < 8) {
    const json points = taxi.ok("locate PickPoint")["objects"];
    ASSERT_EQ(points.size(), 1u) << "one point of the chain at a time: " << points;
    last = points[0]["position"];
    taxi.ok("teleport " + std::to_string(last[0].get<double>()) + " 0.6 " +
            std::to_string(last[2].get<double>()));
    taxi.ok("wait 12");
    ++stops;
  }
  ASSERT_TRUE(completed()) << "the level did not complete after " << stops << " stops";
  EXPECT_GE(stops, 2) << "a pick-up and a drop-off";

  taxi.ok("wait 5");  // the complete panel comes 4 s after completion
  EXPECT_TRUE(showing(taxi, "GameManager", "completePanel"));
  EXPECT_EQ(saved(taxi, "coins"), 100);
  EXPECT_EQ(saved(taxi, "Levels"), 1);
  EXPECT_EQ(taxi.ok("field GameManager totaltxtC")["value"]["text"], "100");
  // No obstacle was touched: three yellow stars.
  for (const char* star : {"star1", "star2", "star3"}) {
    const json c = taxi.ok(std::string("field GameManager ") + star)["value"]["color"];
    ASSERT_EQ(c.size(), 4u) << star;
    const double yellow[] = {1.0, 0.922, 0.016, 1.0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i].get<double>(), yellow[i], 1e-6) << star << c;
  }
  EXPECT_TRUE(logged(taxi, "LevelComplete1")) << events(taxi);
  EXPECT_FALSE(logged(taxi, "LevelFail1")) << events(taxi);

  // Out of the last drop-off and back in, twice: the level has completed and pays no more.
  const std::string x = std::to_string(last[0].get<double>());
  const double z = last[2].get<double>();
  for (int again = 0; again < 2; ++again) {
    taxi.ok("teleport " + x + " 0.6 " + std::to_string(z + 15));
    taxi.ok("wait 1");
    taxi.ok("teleport " + x + " 0.6 " + std::to_string(z));
    taxi.ok("wait 10");
  }
  EXPECT_EQ(saved(taxi, "coins"), 100);
  int completions = 0;
  for (const auto& e : events(taxi)) completions += e == "LevelComplete1";
  EXPECT_EQ(completions, 1) << events(taxi);
  EXPECT_TRUE(showing(taxi, "GameManager", "completePanel"));
  EXPECT_EQ(taxi.finish(), 0);
}

TEST(PlayLevel, ALevelLeftStandingIsLostOnTheCountdownAndItsVideoPaysOnce) {
  DriverProcess taxi({"--network", "wifi"});
  playFromTheMenu(taxi, 1);
  const double countdown = taxi.ok("field timer timeLeft")["value"].get<double>();
  ASSERT_GT(countdown, 0);

  taxi.ok("wait " + std::to_string(countdown + 1));
  EXPECT_TRUE(showing(taxi, "GameManager", "failimg"));
  taxi.ok("wait 3.5");  // the fail panel comes 3 s after the failure
  EXPECT_TRUE(showing(taxi, "GameManager", "failPanel"));
  EXPECT_EQ(taxi.ok("field GameManager failReasonTxt")["value"]["text"], "TIME IS UP");
  EXPECT_EQ(saved(taxi, "coins"), 0);
  EXPECT_EQ(saved(taxi, "Levels"), 0);
  int fails = 0;
  for (const auto& e : events(taxi)) fails += e == "LevelFail1";
  EXPECT_EQ(fails, 1) << events(taxi);

  // The 500-coin video: watched to its end it pays once, and the fail panel's total follows.
  taxi.ok("ads rewarded fill");
  taxi.ok("wait 1");  // the ad service has a video ready
  taxi.ok("press get500CoinsByAds");
  taxi.ok("wait 0.5");
  ASSERT_NE(taxi.ok("ad-showing")["source"], "none");
  taxi.ok("ad-finish");
  taxi.ok("wait 1");
  EXPECT_EQ(saved(taxi, "coins"), 500);
  EXPECT_EQ(taxi.ok("field GameManager totaltxtF")["value"]["text"], "500");
  taxi.ok("wait 3");
  EXPECT_EQ(saved(taxi, "coins"), 500) << "one video, one payment";
  EXPECT_EQ(taxi.finish(), 0);
}

}  // namespace
