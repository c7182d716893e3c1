// The way between the menu's panels: which panels each move leaves up, and the garage camera.
#include <set>

#include "tests/game/menu_world.h"

namespace {

using menutest::MenuWorld;
using Panels = std::set<std::string>;

// Returns a set so that a whole state is compared at once: a panel wrongly left up fails just like
// a missing one, and order does not matter. A panel not named in this list goes unnoticed.
Panels panelsUp(const MenuWorld& m) {
  Panels up;
  for (const char* p : {"Main", "Garage", "ModeSelection", "LevelSelection", "Loading", "Store",
                        "CoinsPage", "Quit", "Settings"})
    if (m.shown(p)) up.insert(p);
  return up;
}

TEST(MenuPanels, EachMoveLeavesItsPanelsUpAndTheCameraAsItSays) {
  const std::vector<std::string> toModes = {"openGaragePanel", "selectCar"};
  // Both lists are taken by value, so toModes stays as it is and can be the start of several
  // cases.
  auto then = [](std::vector<std::string> first, std::vector<std::string> more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  const std::vector<std::string> toLevels = then(toModes, {"openLevelSelectionPanel"});
  // The camera is not simply tied to the garage panel: closeGarage leaves it on, selectCar turns
  // it off and closeModePanel brings it back.
  struct Case {
    std::vector<std::string> actions;
    Panels up;
    bool camera;
  } cases[] = {
      {{}, {"Main"}, false},
      {{"openGaragePanel"}, {"Garage"}, true},
      {{"openGaragePanel", "closeGarage"}, {"Main"}, true},
      {toModes, {"ModeSelection"}, false},
      {then(toModes, {"closeModePanel"}), {"Garage"}, true},
      {toLevels, {"LevelSelection"}, false},
      {then(toLevels, {"closeLevelSelectionPanel"}), {"ModeSelection"}, false},
      {then(toLevels, {"closeLevelSelectionPanel", "closeModePanel"}), {"Garage"}, true},
      {then(toLevels, {"levelOpen 1"}), {"LevelSelection", "Loading"}, false},
      {{"openQuitPanel"}, {"Main", "Quit"}, false},
      {{"openGaragePanel", "openQuitPanel", "closeQuitPanel"}, {"Garage"}, true},
      {{"openSettingPanel"}, {"Main", "Settings"}, false},
      {then(toModes, {"openSettingPanel", "closeSettingPanel"}), {"ModeSelection"}, false},
  };
  for (const auto& c : cases) {
    std::string trace = "start";
    for (auto& a : c.actions) trace += ", " + a;
    SCOPED_TRACE(trace);
    // A new world for each case, so neither panels nor clicks carry over. Opening level 1 by way
    // of toLevels takes 4 actions and must give exactly 4 clicks.
    MenuWorld m;
    m.started();
    for (auto& a : c.actions) m.call(a);
    EXPECT_EQ(panelsUp(m), c.up);
    EXPECT_EQ(m.shown("GarageCamera"), c.camera);
    EXPECT_EQ(m.clicks(), static_cast<int>(c.actions.size())) << "every move clicks once";
  }
}

}  // namespace
