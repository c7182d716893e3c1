// The names the menu scene binds: every field and operation of MainMenu, with its kind, and the
// reward routes the ad service finds.
#include "game/ads/RewardRoutes.h"
#include "tests/game/menu_world.h"

namespace {

using engine::ArgKind;
using game::VideoCondition;
using menutest::MenuWorld;

// Registers the types itself, so a test that uses it also works when run alone. A missing type is
// thrown because the fatal assertions of the test library can only be used in functions returning
// void.
const engine::TypeInfo& menuType() {
  game::registerTypes();
  const auto* t = engine::types().find("MainMenu");
  if (!t) throw std::runtime_error("MainMenu is not registered");
  return *t;
}

// Fields are looked up by exact name, so odd spellings such as carNectBtn are part of what the
// scene relies on. Renaming a member means changing the scene data and this table with it.
TEST(MenuNames, EveryFieldTheSceneFillsInIsDeclaredWithItsKind) {
  // The second string must equal the registered kind word for word, including the "array of"
  // prefix for lists.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"mainPanel", "object"},
      {"garagePanel", "object"},
      {"camera", "object"},
      {"modeSelectionPanel", "object"},
      {"levelSelectionPanel", "object"},
      {"loadingPanel", "object"},
      {"storePanel", "object"},
      {"coinsPanel", "object"},
      {"settingPanel", "object"},
      {"quitPanel", "object"},
      {"coinsWarning", "object"},
      {"bottombar", "object"},
      {"coins", "TextLabel"},
      {"purchasetext", "TextLabel"},
      {"adCars", "TextLabel"},
      {"unlockcaradtext", "TextLabel"},
      {"purchasebtn", "Button"},
      {"purchaseAdsBtn", "Button"},
      {"selectbtn", "Button"},
      {"carBackBtn", "Button"},
      {"carNectBtn", "Button"},
      {"cars", "array of object"},
      {"carsSpecs", "array of object"},
      {"carPrice", "array of int"},
      {"levelsPanel", "array of object"},
      {"lockedLevel", "array of object"},
      {"unlockedLevel", "array of object"},
      {"adCoins", "array of TextLabel"},
      {"soundon", "object"},
      {"soundoff", "object"},
      {"buttonradio", "object"},
      {"steeringradio", "object"},
      {"tiltradio", "object"},
      {"buttonimg", "Image"},
      {"steeringimg", "Image"},
      {"tiltimg", "Image"},
      {"selectedclr", "colour"},
      {"disselectedclr", "colour"},
  };
  const auto& t = menuType();
  for (auto& [name, kind] : fields) {
    SCOPED_TRACE(name);
    const auto* f = t.field(name);
    // Fatal, because the next lines dereference f. The first missing name therefore ends the test,
    // and the names after it are not looked at.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, kind);
    EXPECT_FALSE(f->isStatic);
  }
  // The static members are listed apart, since the scene does not fill them in and only their
  // presence and static flag are checked.
  for (const char* name : {"instance", "totalLevels"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(t.field(name), nullptr);
    EXPECT_TRUE(t.field(name)->isStatic);
  }
  // The loops prove that each listed name exists, and the total proves that nothing else does: 38
  // scene fields and 2 static ones make 40. A newly registered field fails here until it gets a
  // row above.
  EXPECT_EQ(t.fields.size(), fields.size() + 2) << "nothing private is open to the scene";
}

TEST(MenuNames, EveryOperationIsDeclaredWithTheArgumentItsButtonsPass) {
  // The kind of argument has to agree with what a button passes: levelOpen takes a level number,
  // as in "levelOpen 7", and the three control operations take a boolean. The other integer
  // operation is getCoinsByAds.
  const std::vector<std::pair<std::string, ArgKind>> ops = {
      {"openQuitPanel", ArgKind::none},
      {"closeQuitPanel", ArgKind::none},
      {"appClose", ArgKind::none},
      {"moreGames", ArgKind::none},
      {"openRateUSPanel", ArgKind::none},
      {"privacyPolicy", ArgKind::none},
      {"closeCoinsWarning", ArgKind::none},
      {"openGaragePanel", ArgKind::none},
      {"closeGarage", ArgKind::none},
      {"NextCar", ArgKind::none},
      {"previousCar", ArgKind::none},
      {"purchaseCar", ArgKind::none},
      {"selectCar", ArgKind::none},
      {"openLevelSelectionPanel", ArgKind::none},
      {"closeLevelSelectionPanel", ArgKind::none},
      {"closeModePanel", ArgKind::none},
      {"levelOpen", ArgKind::integer},
      {"openStorePanel", ArgKind::none},
      {"closeStorePanel", ArgKind::none},
      {"unlockCarsByAds", ArgKind::none},
      {"getCoinsByAds", ArgKind::integer},
      {"callAdsMAnagerReward", ArgKind::none},
      {"unlockallcarsbyad", ArgKind::none},
      {"openSettingPanel", ArgKind::none},
      {"closeSettingPanel", ArgKind::none},
      {"soundOn", ArgKind::none},
      {"soundOff", ArgKind::none},
      {"buttonControl", ArgKind::boolean},
      {"steerinControl", ArgKind::boolean},
      {"tiltControl", ArgKind::boolean},
      // not on buttons, but the driver can call them
      {"startSubMethod", ArgKind::none},
      {"showCar", ArgKind::none},
      {"checkCarStats", ArgKind::none},
      {"checkCarAdsStatus", ArgKind::none},
      {"showCurrentLevelPanel", ArgKind::none},
      {"callLoadingPanel", ArgKind::none},
      {"loadGamePlay", ArgKind::none},
      {"unlockLevel", ArgKind::none},
      {"checkCoinAdsStatus", ArgKind::none},
      {"rewardUnlockCars", ArgKind::none},
      {"rewardUnlockLevels", ArgKind::none},
      {"givingAdCoinsReward", ArgKind::none},
      {"rewardedAdvideo", ArgKind::none},
      {"unlockingCarsByAds", ArgKind::none},
      {"unlockallcardrewarded", ArgKind::none},
      {"initializeSettings", ArgKind::none},
  };
  const auto& t = menuType();
  for (auto& [name, arg] : ops) {
    SCOPED_TRACE(name);
    const auto* op = t.op(name);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->arg, arg);
  }
  // As with the fields, the total catches an operation registered without a row here; the table
  // holds 46.
  EXPECT_EQ(t.ops.size(), ops.size());
}

TEST(MenuNames, TheFixtureSceneResolvesEveryReference) {
  MenuWorld m;
  // Compares addresses: the menu the fixture hands out must be the very component on the object
  // named Menu, not a second one.
  EXPECT_EQ(&m.menu(), m.w.object("Menu").getComponent<game::MainMenu>());
  // Scene loading problems are looked for in the platform log under the "[scene]" tag, so one
  // unresolved reference fails the test and its log line is printed.
  for (const auto& line : m.w.platform.logLines())
    EXPECT_EQ(line.find("[scene]"), std::string::npos) << line;
}

TEST(MenuNames, TheMenusFourRewardsAreRoutedToIt) {
  // No MenuWorld is built here, so the routes must be in place once the types are registered,
  // before a menu scene exists.
  game::registerTypes();
  for (auto c : {VideoCondition::isUnlockCarAds, VideoCondition::isCoinsbyAds,
                 VideoCondition::freeCoins, VideoCondition::unlockallcarad}) {
    SCOPED_TRACE(game::videoConditionName(c));
    EXPECT_TRUE(game::RewardRoutes::bound(c));
  }
}

}  // namespace
