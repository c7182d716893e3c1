// The garage: paging, the buttons of the car on show, buying with coins and selecting a car.
#include "sdk/analytics/Analytics.h"
#include "tests/game/menu_world.h"
#include "tests/support/FullDisk.h"

namespace {

using menutest::kCars;
using menutest::MenuWorld;

// The one car model on show, checked against its stats card; -1 if not exactly one.
int carOnShow(const MenuWorld& m) {
  // `shown` keeps the last visible car, so `count` is what tells one model from several: with cars
  // 1 and 2 both up, `shown` would be 2 but the result is -1.
  int shown = -1, count = 0;
  for (int i = 0; i < kCars; ++i) {
    const bool car = m.shown("Car" + std::to_string(i));
    // Checked for hidden cars too, so a card left up without its model fails as well. The failure
    // is recorded but the scan goes on.
    EXPECT_EQ(car, m.shown("Specs" + std::to_string(i))) << "car " << i;
    if (car) {
      shown = i;
      ++count;
    }
  }
  return count == 1 ? shown : -1;
}

// Filled and compared by position: the rows of expected values below rely on this field order.
struct Buttons {
  bool select, buy, video, back, next;
  bool operator==(const Buttons&) const = default;
};
// Lets a failed EXPECT_EQ print the buttons by name. It has to sit in the namespace of Buttons for
// the test library to find it.
std::ostream& operator<<(std::ostream& os, const Buttons& b) {
  return os << "select " << b.select << " buy " << b.buy << " video " << b.video << " back "
            << b.back << " next " << b.next;
}
Buttons buttons(const MenuWorld& m) {
  return {m.shown("Select"), m.shown("Purchase"), m.shown("PurchaseAds"), m.shown("CarBack"),
          m.shown("CarNext")};
}

// The rows form one walk, each starting from what the row before left. The price is the clearest
// case: owned car 2 shows "500" when reached from car 1, but "2000" when reached from car 3. The
// wrap rows likewise expect the back button to stay hidden on arriving at car 5 from car 0.
TEST(MenuGarage, PagingStopsAtBothEndsAndShowsEachCarWithItsButtons) {
  MenuWorld m;
  m.w.save.setInt("car2", 1);  // say, from a daily reward
  m.w.save.setInt("AdcountCars3", 1);
  m.started();
  m.menu().openGaragePanel();
  struct Step {
    const char* op;
    int car;
    Buttons buttons;
    std::string price, videosLeft;
  } steps[] = {
      {"NextCar", 1, {false, true, true, true, true}, "500", "1"},
      {"NextCar", 2, {true, false, false, true, true}, "500", "1"},  // owned: price not rewritten
      {"NextCar", 3, {false, true, true, true, true}, "2000", "1"},
      {"NextCar", 4, {false, true, true, true, true}, "3000", "2"},
      {"NextCar", 5, {false, true, true, true, false}, "5000", "2"},
      {"previousCar", 4, {false, true, true, true, true}, "3000", "2"},
      {"previousCar", 3, {false, true, true, true, true}, "2000", "1"},
      {"previousCar", 2, {true, false, false, true, true}, "2000", "1"},
      {"previousCar", 1, {false, true, true, true, true}, "500", "1"},
      {"previousCar", 0, {true, false, false, false, true}, "500", "0"},
      // the ends wrap only when the operation is called with its button hidden
      {"previousCar", 5, {false, true, true, false, true}, "5000", "2"},
      {"NextCar", 0, {true, false, false, true, true}, "5000", "0"},
  };
  // Read after the garage is opened, because opening counts as a click too.
  int clicks = m.clicks();
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.op) + " to car " + std::to_string(s.car));
    m.call(s.op);
    EXPECT_EQ(carOnShow(m), s.car);
    EXPECT_EQ(buttons(m), s.buttons);
    EXPECT_EQ(m.text("PurchaseText"), s.price);
    EXPECT_EQ(m.text("AdCars"), s.videosLeft);
    // Exactly one click per step, the two wrapping steps included.
    EXPECT_EQ(m.clicks(), ++clicks);
  }
  EXPECT_FALSE(m.has("player")) << "browsing never selects";
}

TEST(MenuGarage, OpeningLogsThePlayButtonAndShowsTheSceneSetUpUntouched) {
  MenuWorld m;
  m.started();
  m.menu().openGaragePanel();
  EXPECT_TRUE(m.shown("Garage"));
  EXPECT_FALSE(m.shown("Main"));
  EXPECT_TRUE(m.shown("GarageCamera"));
  EXPECT_EQ(carOnShow(m), 0);
  EXPECT_EQ(buttons(m), (Buttons{true, false, false, false, true}));
  // The whole list is compared, so a second event logged on opening would fail here.
  EXPECT_EQ(sdk::Analytics::eventsThisRun(), std::vector<std::string>{"PlayBtn"});
  EXPECT_EQ(m.clicks(), 1);
  m.menu().closeGarage();
  EXPECT_FALSE(m.shown("Garage"));
  EXPECT_TRUE(m.shown("Main"));
  EXPECT_TRUE(m.shown("GarageCamera")) << "left on behind the main panel";
  EXPECT_EQ(m.clicks(), 2);
}

TEST(MenuGarage, BuyingAtExactlyThePriceOwnsTheCarAndLeavesTheBalanceAtZero) {
  MenuWorld m;
  // Car 1 costs 500, so this is the smallest balance that can buy it: 500 - 500 = 0.
  m.w.save.setInt("coins", 500);
  m.started();
  m.menu().openGaragePanel();
  m.menu().NextCar();
  m.menu().purchaseCar();
  EXPECT_EQ(m.saved("coins"), 0);
  EXPECT_EQ(m.text("Coins"), "0");
  EXPECT_EQ(m.saved("car1"), 1);
  EXPECT_EQ(buttons(m), (Buttons{true, false, false, true, true}));
  EXPECT_FALSE(m.has("player")) << "a bought car is not selected";
  EXPECT_TRUE(m.shown("Garage"));
  // One click each for opening, paging and buying.
  EXPECT_EQ(m.clicks(), 3);
}

// A purchase that cannot be saved (the disk is full) takes no coins and unlocks no car, on the
// screen as in the save, so nothing reverts at the next start.
TEST(MenuGarage, BuyingOnAFullDiskLeavesTheCoinsAndTheCarAsSaved) {
  testsupport::FullDisk disk;  // before the world: its save goes through the full disk
  {
    MenuWorld m;
    m.w.save.setInt("coins", 800);
    m.started();
    m.menu().openGaragePanel();
    m.menu().NextCar();
    // Filled only now, so that the purchase is the first step to meet the full disk.
    disk.fill();
    m.menu().purchaseCar();
    EXPECT_EQ(m.saved("coins"), 800);
    EXPECT_EQ(m.text("Coins"), "800");
    EXPECT_EQ(m.saved("car1"), 0);
    EXPECT_EQ(buttons(m), (Buttons{false, true, true, true, true})) << "still for sale";
    EXPECT_EQ(m.w.save.unsavedReason(), "storage full");

    disk.drain();
    // The retry shows that the failed attempt charged nothing: 800 - 500 = 300. Had it taken the
    // coins, only 300 would have been left, less than the price.
    m.menu().purchaseCar();
    EXPECT_EQ(m.text("Coins"), "300");
    EXPECT_EQ(buttons(m), (Buttons{true, false, false, true, true}));
  }
}

TEST(MenuGarage, SelectingSavesTheCarOnShowAndMovesOnWithTheCameraOff) {
  MenuWorld m;
  m.w.save.setInt("car3", 1);
  m.started();
  m.menu().openGaragePanel();
  // From car 0 to car 3, the one saved as owned above.
  for (int i = 0; i < 3; ++i) m.menu().NextCar();
  m.menu().selectCar();
  EXPECT_EQ(m.saved("player"), 3);
  EXPECT_TRUE(m.shown("ModeSelection"));
  EXPECT_FALSE(m.shown("Garage"));
  // Unlike closeGarage, which leaves the camera on.
  EXPECT_FALSE(m.shown("GarageCamera"));
}

TEST(MenuGarage, ANewMenuSceneShowsCarZeroAgain) {
  MenuWorld m;
  m.started();
  m.menu().openGaragePanel();
  m.menu().NextCar();
  m.menu().NextCar();
  m.w.engine->loadScene("MainMenu");
  m.started();
  m.menu().openGaragePanel();
  // Opening leaves the scene's own display alone, so car 0 on show would prove nothing about the
  // paging position. One step does: from 0 it gives car 1, while a position kept from the old
  // scene (2) would give car 3.
  m.menu().NextCar();
  EXPECT_EQ(carOnShow(m), 1) << "paging starts from car 0 in every menu scene";
}

}  // namespace
