// A player's first session through the real executable: the splash, the menu, the garage, a car
// bought and selected, the mode and level selection, and the level scene with that car.
#include <gtest/gtest.h>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

bool active(DriverProcess& taxi, const std::string& path) {
  return taxi.ok("object " + path)["active"].get<bool>();
}

// The menu panel a field of the controller points at is showing.
bool showing(DriverProcess& taxi, const std::string& field) {
  const json v = taxi.ok("field MainMenu " + field)["value"];
  return !v.is_null() && v["active"].get<bool>();
}

TEST(FirstSession, FromTheSplashToLevelOneWithTheCarBoughtInTheGarage) {
  DriverProcess taxi;
  EXPECT_EQ(taxi.ok("frames 2")["scene"], "Startup");
  EXPECT_TRUE(active(taxi, "SplashCanvas")) << "the splash shows while the services start";
  EXPECT_EQ(taxi.ok("wait 3.1")["scene"], "MainMenu");
  EXPECT_TRUE(showing(taxi, "mainPanel"));
  EXPECT_EQ(taxi.ok("get car0")["int"], 1);

  // The price of car 1, read from the garage's own list, is exactly what the player has.
  const int price = taxi.ok("field MainMenu carPrice")["value"][1].get<int>();
  ASSERT_GT(price, 0);
  taxi.ok("set-int coins " + std::to_string(price));

  taxi.ok("press openGaragePanel");
  EXPECT_TRUE(showing(taxi, "garagePanel"));
  EXPECT_TRUE(showing(taxi, "camera"));
  taxi.ok("press NextCar");
  EXPECT_EQ(taxi.ok("field MainMenu purchasetext")["value"]["text"], std::to_string(price));
  taxi.ok("press purchaseCar");
  EXPECT_EQ(taxi.ok("get coins")["int"], 0);
  EXPECT_EQ(taxi.ok("get car1")["int"], 1);
  EXPECT_EQ(taxi.ok("field MainMenu coins")["value"]["text"], "0");
  EXPECT_FALSE(showing(taxi, "storePanel")) << "coins were enough";

  taxi.ok("press selectCar");
  EXPECT_EQ(taxi.ok("get player")["int"], 1);
  EXPECT_TRUE(showing(taxi, "modeSelectionPanel"));
  taxi.ok("press openLevelSelectionPanel");
  EXPECT_TRUE(showing(taxi, "levelSelectionPanel"));
  taxi.ok("press levelOpen 1");
  EXPECT_EQ(taxi.ok("get level")["int"], 1);
  EXPECT_TRUE(showing(taxi, "loadingPanel"));

  // Five seconds after the press the level scene takes over, and not before.
  EXPECT_EQ(taxi.ok("wait 4.95")["scene"], "MainMenu");
  EXPECT_EQ(taxi.ok("wait 0.1")["scene"], "GamePlay");
  EXPECT_EQ(taxi.ok("car")["path"], "Players/car1");
  EXPECT_TRUE(active(taxi, "Levels/Level1"));
  EXPECT_EQ(taxi.ok("get level")["int"], 1);
  EXPECT_EQ(taxi.finish(), 0);
}

}  // namespace
