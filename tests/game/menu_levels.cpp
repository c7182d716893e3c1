// Level selection: the lock rule over the two inversely named lists, the first page on every
// opening, and the level scene loading 5 s after a level button.
#include "tests/game/menu_world.h"

namespace {

using menutest::MenuWorld;

// Per slot, whether level i + 1 is playable; a slot showing both or neither looks is reported
// as its own error.
std::vector<bool> playable(const MenuWorld& m, int slots) {
  std::vector<bool> out;
  for (int i = 1; i <= slots; ++i) {
    const bool button = m.shown("Play" + std::to_string(i));
    const bool lockedLook = m.shown("Lock" + std::to_string(i));
    EXPECT_NE(button, lockedLook) << "slot " << i;
    out.push_back(button);
  }
  return out;
}
std::vector<bool> firstPlayable(int n, int slots) {
  std::vector<bool> out(static_cast<std::size_t>(slots), false);
  for (int i = 0; i < n && i < slots; ++i) out[static_cast<std::size_t>(i)] = true;
  return out;
}

TEST(MenuLevels, LevelsOneToProgressPlusOneArePlayable) {
  struct Case {
    int levels;  // -1: absent
    int playable;
  } cases[] = {{-1, 1}, {0, 1}, {3, 4}, {7, 8}, {8, 8}, {100, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    MenuWorld m;  // 8 slots
    if (c.levels >= 0) m.w.save.setInt("Levels", c.levels);
    m.started();
    EXPECT_EQ(playable(m, 8), firstPlayable(c.playable, 8));
  }
}

TEST(MenuLevels, TheRuleOnlyEverUnlocks) {
  MenuWorld m;
  m.w.save.setInt("Levels", 3);
  m.started();
  m.w.save.setInt("Levels", 1);
  m.menu().unlockLevel();
  EXPECT_EQ(playable(m, 8), firstPlayable(4, 8));
  // Slot 0 (level 1) is the scene's to set up: the rule never touches it.
  m.at("Play1").setActive(false);
  m.at("Lock1").setActive(true);
  m.menu().unlockLevel();
  EXPECT_FALSE(m.shown("Play1"));
  EXPECT_TRUE(m.shown("Lock1"));
}

TEST(MenuLevels, TheSelectionAlwaysOpensOnItsFirstPage) {
  MenuWorld m;
  m.started();
  m.at("Page0").setActive(false);
  m.at("Page1").setActive(true);
  m.menu().openLevelSelectionPanel();
  EXPECT_TRUE(m.shown("Page0"));
  EXPECT_FALSE(m.shown("Page1"));
}

TEST(MenuLevels, ALevelButtonSavesItsNumberAndTheLevelSceneLoadsFiveSecondsLater) {
  MenuWorld m;
  m.w.save.setInt("Levels", 7);
  m.started();
  m.call("levelOpen 7");
  EXPECT_EQ(m.saved("level"), 7);
  EXPECT_EQ(m.saved("Levels"), 7) << "a different key";
  EXPECT_TRUE(m.shown("Loading"));
  EXPECT_EQ(m.clicks(), 1);
  m.seconds(4.95);
  EXPECT_FALSE(m.w.engine->sceneChangePending());
  EXPECT_EQ(m.w.engine->sceneName(), "MainMenu");
  m.seconds(0.1);
  EXPECT_EQ(m.w.engine->sceneName(), "GamePlay");
}

}  // namespace
