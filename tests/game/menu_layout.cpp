// Layout check of the shipped splash and menu at the phone and desktop sizes the game ships for:
// with each panel up in turn (and the looks the menu switches to, such as a locked car or every
// level open), every text measured with the real UI font fits its own rectangle and its button,
// every widget stays on the screen, the buttons that show together do not overlap, each can be
// reached by a finger (nothing covers it) and is big enough to hit, and a popup covers the panel
// under it.
#include "game/menu/DailyScreens.h"
#include "tests/game/layout_check.h"

namespace {

using gametest::GameWorld;
using gametest::json;
using layouttest::kScreens;
using layouttest::Look;
using layouttest::Problems;

class MenuLayout : public ::testing::Test {
 protected:
  ~MenuLayout() override {
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
  }
  void load(const std::string& file) {
    w.engine->replaceScene(
        engine::loadSceneFile(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes" / file));
  }
  void expectFits(const engine::SceneObject& root, const engine::SceneObject& top,
                  const std::string& what) {
    for (glm::vec2 screen : kScreens) {
      const std::string at = what + " at " + layouttest::show(screen);
      for (const auto& p : layout.check(*w.engine, root, top, screen))
        ADD_FAILURE() << at << ": " << p;
    }
  }
  void setText(const std::string& path, const std::string& text) {
    w.object(path).getComponent<engine::TextLabel>()->text = text;
  }

  GameWorld w;
  layouttest::LayoutCheck layout;
};

TEST_F(MenuLayout, TheSplashFitsEveryScreen) {
  load("startup.json");
  const auto& root = w.object("SplashCanvas");
  expectFits(root, root, "splash");
}

TEST_F(MenuLayout, EveryMenuPanelFitsEveryScreen) {
  load("main_menu.json");
  auto& canvas = w.object("Canvas");
  // The longest texts the menu writes: a big balance, the dearest car, counts in two digits.
  setText("Canvas/CoinBar/Coins", "9999999");
  setText("Canvas/GaragePanel/Buy/Price", "15000");
  setText("Canvas/GaragePanel/Video/Left", "2");
  setText("Canvas/MainPanel/AllCars/Count", "99");
  for (int k = 1; k <= 4; ++k)
    setText("Canvas/StorePanel/CoinsPanel/Offer" + std::to_string(k) + "/Progress/Count", "2");

  const std::string garage = "Canvas/GaragePanel/", settings = "Canvas/SettingPanel/Card/";
  const std::string calendar = "Canvas/CalendarPanel/Card/", popup = "Canvas/DayRewardPanel/Card/";
  auto calendarDay = [&](int k) { return calendar + "Days/Day" + std::to_string(k) + "/"; };
  auto popupDay = [&](int k) { return popup + "Days/Day" + std::to_string(k) + "/"; };
  std::vector<std::pair<std::string, bool>> allLevelsOpen;
  w.engine->forEachObject([&](engine::SceneObject& o) {
    if (o.name == "Open") allLevelsOpen.push_back({o.path(), true});
    if (o.name == "Locked") allLevelsOpen.push_back({o.path(), false});
  });
  std::vector<Look> looks = {
      {"main", {"MainPanel"}, {}},
      {"garage, car 0", {"GaragePanel"}, {}},
      {"garage, a locked car in the middle",
       {"GaragePanel"},
       {{garage + "Previous", true},
        {garage + "Select", false},
        {garage + "Buy", true},
        {garage + "Video", true},
        {garage + "Specs/Car0", false},
        {garage + "Specs/Car2", true}}},
      {"garage, the last car owned",
       {"GaragePanel"},
       {{garage + "Previous", true}, {garage + "Next", false}}},
      {"mode selection", {"ModeSelectionPanel"}, {}},
      {"level selection", {"LevelSelectionPanel"}, {}},
      {"level selection, every level open", {"LevelSelectionPanel"}, allLevelsOpen},
      {"store", {"StorePanel"}, {}},
      {"store over the garage", {"GaragePanel", "StorePanel"}, {}},
      {"settings", {"MainPanel", "SettingPanel"}, {}},
      {"settings, sound off and tilt",
       {"MainPanel", "SettingPanel"},
       {{settings + "SoundOn", true},
        {settings + "SoundOff", false},
        {settings + "Buttons/Mark", false},
        {settings + "Tilt/Mark", true}}},
      {"quit", {"MainPanel", "QuitPanel"}, {}},
      {"coins warning", {"MainPanel", "CoinsWarning"}, {}},
      {"loading", {"LevelSelectionPanel", "LoadingPanel"}, {}},
      // The calendar over the main panel: every day claimed (as stored), then the looks its
      // script gives: after a claim the next day offered for a video, with its mark (or
      // without, on day 4) and the next-day button.
      {"calendar, every day claimed", {"MainPanel", "CalendarPanel"}, {}},
      {"calendar, day 2 claimed and day 3 offered by video",
       {"MainPanel", "CalendarPanel"},
       {{calendarDay(3) + "Claim", true},
        {calendarDay(3) + "Claim/Badge", false},
        {calendarDay(3) + "Off", false},
        {calendarDay(3) + "Tag", true},
        {calendar + "NextDay", true}}},
      {"calendar, day 4 offered by video without a mark",
       {"MainPanel", "CalendarPanel"},
       {{calendarDay(4) + "Claim", true},
        {calendarDay(4) + "Claim/Badge", false},
        {calendarDay(4) + "Off", false},
        {calendar + "NextDay", true}}},
      {"calendar, watch control closed",
       {"MainPanel", "CalendarPanel"},
       {{calendar + "Watch", false}}},
      // The popup in place of the main panel: a day to claim, then after a claim the next day
      // on offer behind a video.
      {"day reward popup, day 1 to claim",
       {"DayRewardPanel"},
       {{popupDay(1) + "Offer", true}, {popupDay(1) + "Lock", false}}},
      {"day reward popup, day 7 to watch for",
       {"DayRewardPanel"},
       {{popupDay(7) + "Offer", true},
        {popupDay(7) + "Offer/Bonus", true},
        {popupDay(7) + "Lock", false},
        {popup + "Claim", false},
        {popup + "Watch", true}}},
  };
  // Each calendar day due in turn: its claimable look over its card.
  for (int k = 1; k <= 7; ++k)
    looks.push_back({"calendar, day " + std::to_string(k) + " due",
                     {"MainPanel", "CalendarPanel"},
                     {{calendarDay(k) + "Claim", true}, {calendarDay(k) + "Off", false}}});
  std::vector<engine::SceneObject*> panels;
  for (auto& ch : canvas.children())
    if (ch->name != "CoinBar") panels.push_back(ch.get());
  for (const Look& look : looks)
    layouttest::withLook(w, panels, look, [&] {
      expectFits(canvas, w.object("Canvas/" + look.panels.back()), look.name);
    });
}

// A level tile reads the same whether it is open or locked: "LEVEL" then its number, top to
// bottom as a player reads it (the open tile shows the number big).
TEST_F(MenuLayout, EveryLevelTileReadsLevelAndItsNumberOpenOrLocked) {
  load("main_menu.json");
  const glm::vec2 screen{1280, 720};
  auto reads = [&](const engine::SceneObject& look) {
    std::vector<std::pair<float, std::string>> words;
    std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
      if (auto* l = o.getComponent<engine::TextLabel>())
        words.push_back({engine::screenRect(o, screen)->center().y, l->text});
      for (auto& ch : o.children()) walk(*ch);
    };
    walk(look);
    std::sort(words.begin(), words.end());
    std::string out;
    for (auto& [y, word] : words) out += (out.empty() ? "" : " ") + word;
    return out;
  };
  int tiles = 0;
  w.engine->forEachObject([&](engine::SceneObject& o) {
    if (o.name != "Open") return;
    const engine::SceneObject& slot = *o.parent();
    SCOPED_TRACE(slot.path());
    const std::string want = "LEVEL " + slot.name.substr(std::string("Level").size());
    EXPECT_EQ(reads(o), want);
    EXPECT_EQ(reads(w.object(slot.path() + "/Locked")), want);
    ++tiles;
  });
  EXPECT_GE(tiles, 3);
}

// The check itself must be able to fail: a label too long for its button, two buttons on top of
// each other, a button off the screen's edge, one too small for a finger and one under a popup.
TEST_F(MenuLayout, TheCheckFindsOverflowOverlapAndWidgetsOffScreen) {
  auto box = [](float x, float y, float w, float h) {
    return json{{"type", "UIRect"},
                {"fields",
                 {{"anchorMin", {0, 0}},
                  {"anchorMax", {0, 0}},
                  {"offsetMin", {x, y}},
                  {"offsetMax", {x + w, y + h}}}}};
  };
  auto button = [&](const std::string& name, float x, float y, float w, float h, json children) {
    return json{{"name", name},
                {"components",
                 {box(x, y, w, h),
                  {{"type", "Image"}},
                  {{"type", "Button"}, {"fields", {{"call", "Tween.play"}}}}}},
                {"children", children}};
  };
  auto label = [&](const std::string& text) {
    return json::array({{{"name", "Label"},
                         {"components",
                          {{{"type", "UIRect"},
                            {"fields",
                             {{"anchorMin", {0, 0}},
                              {"anchorMax", {1, 1}},
                              {"offsetMin", {0, 0}},
                              {"offsetMax", {0, 0}}}}},
                           {{"type", "TextLabel"}, {"fields", {{"text", text}, {"size", 40}}}}}}}});
  };
  w.load({{{"name", "Canvas"},
           {"components", {{{"type", "Canvas"}, {"fields", {{"matchHeight", 1}}}}}},
           {"children",
            {button("Long", 100, 100, 200, 100, label("A LABEL FAR TOO LONG")),
             button("Fits", 100, 300, 200, 100, label("OK")),
             button("OnTop", 150, 350, 200, 100, json::array()),
             button("Edge", 1200, 600, 200, 100, json::array()),
             button("Tiny", 600, 100, 60, 60, json::array())}}}});
  // Bound to nothing real: the check looks at the layout only.
  const auto& canvas = w.object("Canvas");
  const Problems found = layout.check(*w.engine, canvas, canvas, {1280, 720});
  auto has = [&](const std::string& part) {
    return std::any_of(found.begin(), found.end(),
                       [&](const std::string& p) { return p.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("Canvas/Long/Label: \"A LABEL FAR TOO LONG\"")) << found.size();
  EXPECT_TRUE(has("Canvas/Fits overlaps Canvas/OnTop"));
  EXPECT_TRUE(has("Canvas/Fits is covered by Canvas/OnTop"));
  EXPECT_TRUE(has("Canvas/Edge leaves the screen"));
  EXPECT_TRUE(has("Canvas/Tiny is too small to hit"));
  EXPECT_FALSE(has("Canvas/Fits/Label")) << "a short label fits";

  // A popup over the canvas: the buttons under it must not be pressable through it.
  const auto& fits = w.object("Canvas/Fits");
  const Problems under = layout.check(*w.engine, canvas, fits, {1280, 720});
  EXPECT_TRUE(std::any_of(under.begin(), under.end(), [](const std::string& p) {
    return p.find("Canvas/Long can be pressed through the popup") != std::string::npos;
  }));
}

}  // namespace
