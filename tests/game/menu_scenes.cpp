// The shipped first scene and menu scene, as the game loads them: every reference resolves, the
// splash bar fills over the three seconds before the menu, the menu controller and the two daily
// reward screens have every field filled in, every button calls an operation of the script it
// is bound to, and the scene starts as the menu expects (only the main panel up, car 0 in the
// garage, level 1 playable, one level slot per level of GamePlay) and as the daily screens
// expect (each day's looks stored on or off, the days showing what they pay).
#include <fstream>
#include <map>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Tween.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "game/menu/DailyScreens.h"
#include "game/rewards/DailyReward.h"
#include "game/rewards/DailyRewardReward.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;
using gametest::fs::path;

using gametest::sourceDir;

json readJson(const path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// The number of levels the level scene's loader holds.
std::size_t gamePlayLevels() {
  const json scene = readJson(sourceDir() / "scenes/gameplay.json");
  for (auto& o : scene["objects"])
    for (auto& c : o.value("components", json::array()))
      if (c["type"] == "Levelloading") return c["fields"]["Levels"].size();
  throw std::runtime_error("gameplay.json has no Levelloading");
}

class ShippedScenes : public ::testing::Test {
 protected:
  ShippedScenes() {
    game::DailyReward::gameStart = false;  // a new run of the app
    w.engine->addModule(&animation);
    w.engine->setSceneList(engine::loadSceneList(sourceDir() / "scenes/scenes.json"));
  }
  ~ShippedScenes() override {
    game::DailyReward::gameStart = false;
    game::dailyscreens::setCalendarPanelQuery(nullptr);
    game::dailyscreens::setPopupPanelQuery(nullptr);
  }
  void expectNoSceneWarnings() {
    for (const auto& line : w.platform.logLines())
      EXPECT_EQ(line.find("[scene]"), std::string::npos) << line;
  }
  engine::Component& menu() { return w.object("MainMenu").component("MainMenu"); }
  // A field of the script `cls` carried by the object of the same name.
  json fieldOf(const std::string& cls, const std::string& name) {
    const auto* f = engine::types().find(cls)->field(name);
    if (!f) throw std::runtime_error(cls + " has no field " + name);
    return f->read(&w.object(cls).component(cls));
  }
  json field(const std::string& name) { return fieldOf("MainMenu", name); }
  // The objects an array field of `cls` names, element k - 1 for day k.
  std::vector<engine::SceneObject*> days(const std::string& cls, const std::string& name) {
    std::vector<engine::SceneObject*> out;
    for (auto& ref : fieldOf(cls, name)) out.push_back(&w.object(ref["path"].get<std::string>()));
    return out;
  }
  engine::SceneObject& objectOf(const std::string& cls, const std::string& name) {
    return w.object(fieldOf(cls, name)["path"].get<std::string>());
  }
  // The object a reference field of the menu names.
  engine::SceneObject& at(const std::string& fieldName) {
    return w.object(field(fieldName)["path"].get<std::string>());
  }

  GameWorld w;
  engine::AnimationSystem animation{*w.engine};
};

TEST_F(ShippedScenes, TheSplashShowsItsBarFillingUntilTheMenuComes) {
  w.engine->start("Startup");
  expectNoSceneWarnings();
  // The services and the start-up objects the first scene has always had.
  for (const char* name : {"SplashLoading", "ads", "SoundManager", "AnalyticsManager"})
    EXPECT_NE(w.engine->find(name), nullptr) << name;
  ASSERT_NE(w.object("SplashCanvas").getComponent<engine::Canvas>(), nullptr)
      << "without a canvas nothing of the splash is drawn";

  auto& fill = *w.object("SplashCanvas/Bar/Fill").getComponent<engine::Image>();
  w.frames(1);
  EXPECT_LT(fill.fillAmount, 0.05f);
  w.runUntil(1.5);
  EXPECT_NEAR(fill.fillAmount, 0.5f, 0.05f);
  w.runUntil(3.0 - 1.0 / 60);
  EXPECT_GT(fill.fillAmount, 0.95f);
  EXPECT_EQ(w.engine->sceneName(), "Startup");
  w.runUntil(3.0 + 2.0 / 60);
  EXPECT_EQ(w.engine->sceneName(), "MainMenu") << "full as the menu takes over";
}

TEST_F(ShippedScenes, TheMenuControllerAndTheDailyScreensHaveEveryFieldFilledIn) {
  w.engine->start("MainMenu");
  expectNoSceneWarnings();
  for (const char* cls : {"MainMenu", "DailyReward", "DailyRewardReward"}) {
    const auto& type = *engine::types().find(cls);
    for (const auto& f : type.fields) {
      if (f.isStatic) continue;
      SCOPED_TRACE(std::string(cls) + "." + f.name);
      const json v = f.read(&w.object(cls).component(cls));
      ASSERT_FALSE(v.is_null()) << "not filled in";
      if (v.is_array()) {
        EXPECT_FALSE(v.empty());
        for (auto& entry : v) EXPECT_FALSE(entry.is_null());
      }
    }
  }
  for (const char* cls : {"DailyReward", "DailyRewardReward"}) {
    SCOPED_TRACE(cls);
    for (const char* days : {"rewards", "disableRewards", "adTag", "locks"})
      if (engine::types().find(cls)->field(days)) {
        EXPECT_EQ(fieldOf(cls, days).size(), 7u) << days;
      }
    auto* sound = objectOf(cls, "rewardsound").getComponent<engine::AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->clip, "sounds/reward.wav");
    EXPECT_TRUE(gametest::fs::exists(sourceDir() / "assets" / sound->clip));
  }
  EXPECT_EQ(field("carPrice"), json({0, 1200, 2500, 5000, 8000, 15000}));
  EXPECT_EQ(field("cars").size(), 6u);
  EXPECT_EQ(field("carsSpecs").size(), 6u);
  EXPECT_EQ(field("adCoins").size(), 4u);
  EXPECT_NE(field("selectedclr"), field("disselectedclr")) << "the choice must show";
  ASSERT_NE(at("bottombar").getComponent<engine::Tween>(), nullptr) << "the slide it restarts";
  EXPECT_NE(at("camera").findComponent("Camera"), nullptr);
}

// The menu's buttons call the menu controller; those of the daily screens (and the main panel's
// openers of them) call the calendar or the popup, each on the object that carries that script.
TEST_F(ShippedScenes, EveryMenuButtonCallsAnOperationOfItsScript) {
  w.engine->start("MainMenu");
  std::map<std::string, int> bound;
  w.engine->forEachObject([&](engine::SceneObject& o) {
    auto* b = o.getComponent<engine::Button>();
    if (!b || b->call.empty()) return;  // a popup's backdrop only takes the pointer
    SCOPED_TRACE(o.path());
    const std::string cls = b->className();
    ++bound[cls];
    const auto* type = engine::types().find(cls);
    ASSERT_NE(type, nullptr) << b->call;
    EXPECT_NE(type->op(b->operationName()), nullptr) << b->call;
    ASSERT_TRUE(b->target.alive());
    EXPECT_EQ(b->target->path(), cls);
    EXPECT_NE(b->target->findComponent(cls), nullptr);
    const bool daily = o.path().find("CalendarPanel") != std::string::npos ||
                       o.path().find("DayRewardPanel") != std::string::npos;
    if (daily) {
      EXPECT_NE(cls, "MainMenu") << "a daily screen's button calls the menu";
    }
  });
  EXPECT_GT(bound["MainMenu"], 30);
  // Seven days to claim, watch, next day, back and close, and the main panel's opener.
  EXPECT_EQ(bound["DailyReward"], 12);
  // Claim, watch, back and close, and the main panel's opener.
  EXPECT_EQ(bound["DailyRewardReward"], 5);
  EXPECT_EQ(bound.size(), 3u) << "no other script is called";
}

TEST_F(ShippedScenes, TheMenuStartsOnItsMainPanelWithCarZeroAndLevelOneOpen) {
  w.engine->start("MainMenu");
  for (const char* panel :
       {"garagePanel", "modeSelectionPanel", "levelSelectionPanel", "loadingPanel", "storePanel",
        "settingPanel", "quitPanel", "coinsWarning", "camera"})
    EXPECT_FALSE(at(panel).activeSelf()) << panel;
  EXPECT_TRUE(at("mainPanel").activeInHierarchy());

  // The garage's first display: car 0's model and card, select and next; no previous, buy or
  // video button.
  const json cars = field("cars"), specs = field("carsSpecs");
  for (std::size_t i = 0; i < cars.size(); ++i) {
    EXPECT_EQ(cars[i]["active"], i == 0) << "car " << i;
    EXPECT_EQ(w.object(specs[i]["path"].get<std::string>()).activeSelf(), i == 0) << "card " << i;
  }
  EXPECT_TRUE(at("selectbtn").activeSelf());
  EXPECT_TRUE(at("carNectBtn").activeSelf());
  for (const char* hidden : {"carBackBtn", "purchasebtn", "purchaseAdsBtn"})
    EXPECT_FALSE(at(hidden).activeSelf()) << hidden;

  // One slot per level of GamePlay: entry i playable as level i + 1, and only level 1 open.
  const json open = field("lockedLevel"), locked = field("unlockedLevel");
  ASSERT_EQ(open.size(), gamePlayLevels());
  ASSERT_EQ(locked.size(), open.size());
  for (std::size_t i = 0; i < open.size(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    auto& button = w.object(open[i]["path"].get<std::string>());
    auto* b = button.getComponent<engine::Button>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->call, "MainMenu.levelOpen");
    EXPECT_EQ(b->arg, json(i + 1));
    EXPECT_EQ(button.activeSelf(), i == 0);
    EXPECT_EQ(w.object(locked[i]["path"].get<std::string>()).activeSelf(), i != 0);
    EXPECT_EQ(locked[i]["path"].get<std::string>().find(open[i]["path"].get<std::string>()),
              std::string::npos);
  }
  EXPECT_TRUE(w.object(field("levelsPanel")[0]["path"].get<std::string>()).activeSelf());
}

// The two daily screens as the scene stores them, before their scripts have touched anything.
// Calendar: each day's claimable look (a button claiming that day) off with its fourth child,
// the claim badge that gives way to the video mark, on; its cannot-claim look on; its video mark
// off; the watch control up, the next-day button down. Popup: each day's offer look off with its
// first child (shown once a claim has been made) off too, its lock on; claim up, watch down.
// Both panels are down. A day's looks lie on one day card, the cards run left to right, and each
// card shows what its day pays: the amount of the screen's own table, or a car's picture.
TEST_F(ShippedScenes, TheDailyScreensAreStoredAsTheirScriptsExpect) {
  w.engine->start("MainMenu");  // no frame yet: nothing has started
  auto call = [](engine::SceneObject& o) {
    auto* b = o.getComponent<engine::Button>();
    return b ? b->call + (b->arg.get().is_null() ? "" : " " + b->arg.get().dump())
             : std::string("none");
  };
  auto showsPay = [](engine::SceneObject& card, int day, int coins) {
    SCOPED_TRACE("day " + std::to_string(day));
    if (day == 3 || day == 7) {
      EXPECT_NE(card.child("Picture"), nullptr) << "a car day shows the car";
      EXPECT_EQ(card.child("Amount"), nullptr);
      return;
    }
    ASSERT_NE(card.child("Amount"), nullptr);
    EXPECT_EQ(card.child("Amount")->getComponent<engine::TextLabel>()->text, std::to_string(coins));
  };
  auto rect = [](engine::SceneObject& o) { return *engine::screenRect(o, {1280, 720}); };
  auto leftOf = [&](engine::SceneObject& a, engine::SceneObject& b) {
    return rect(a).max.x <= rect(b).min.x;
  };
  // Like every popup of the menu: first a full-screen backdrop that takes the pointer and calls
  // nothing.
  auto hasBackdrop = [&](engine::SceneObject& panel) {
    ASSERT_FALSE(panel.children().empty());
    auto& backdrop = *panel.children()[0];
    auto* b = backdrop.getComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << panel.path();
    EXPECT_TRUE(b->call.empty());
    const engine::Rect r = rect(backdrop);
    EXPECT_EQ(r.min, glm::vec2(0, 0));
    EXPECT_EQ(r.max, glm::vec2(1280, 720));
  };

  EXPECT_FALSE(objectOf("DailyReward", "dailyrewardPanel").activeSelf());
  hasBackdrop(objectOf("DailyReward", "dailyrewardPanel"));
  const auto claim = days("DailyReward", "rewards"), off = days("DailyReward", "disableRewards"),
             tag = days("DailyReward", "adTag");
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE("calendar day " + std::to_string(k));
    auto& look = *claim[k - 1];
    EXPECT_FALSE(look.activeSelf());
    ASSERT_GE(look.children().size(), 4u);
    EXPECT_TRUE(look.children()[3]->activeSelf());
    // The fourth child gives way to the video mark: it, and no other child, sits in the mark's
    // place.
    for (std::size_t c = 0; c < look.children().size(); ++c) {
      const engine::Rect r = rect(*look.children()[c]), mark = rect(*tag[k - 1]);
      EXPECT_EQ(r.min == mark.min && r.max == mark.max, c == 3) << look.children()[c]->path();
    }
    EXPECT_EQ(call(look), "DailyReward.claimReward " + std::to_string(k));
    EXPECT_TRUE(off[k - 1]->activeSelf());
    EXPECT_FALSE(tag[k - 1]->activeSelf());
    auto& card = *look.parent();
    EXPECT_EQ(off[k - 1]->parent(), &card);
    EXPECT_EQ(tag[k - 1]->parent(), &card);
    if (k > 1) {
      EXPECT_TRUE(leftOf(*claim[k - 2]->parent(), card));
    }
    showsPay(card, k, k <= 6 ? game::DailyReward::dayCoins[k - 1] : 0);
  }
  auto& calendarWatch = objectOf("DailyReward", "rewardswatchAD");
  EXPECT_TRUE(calendarWatch.activeSelf());
  EXPECT_EQ(call(calendarWatch), "DailyReward.watchadbtnclick");
  auto& next = objectOf("DailyReward", "watchadnext");
  EXPECT_FALSE(next.activeSelf());
  EXPECT_EQ(call(next), "DailyReward.watchadbtnNextclick");

  EXPECT_FALSE(objectOf("DailyRewardReward", "dailyrewardPanel").activeSelf());
  hasBackdrop(objectOf("DailyRewardReward", "dailyrewardPanel"));
  const auto offer = days("DailyRewardReward", "rewards"),
             lock = days("DailyRewardReward", "locks");
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE("popup day " + std::to_string(k));
    auto& look = *offer[k - 1];
    EXPECT_FALSE(look.activeSelf());
    ASSERT_GE(look.children().size(), 1u);
    EXPECT_FALSE(look.children()[0]->activeSelf());
    EXPECT_TRUE(lock[k - 1]->activeSelf());
    auto& card = *look.parent();
    EXPECT_EQ(lock[k - 1]->parent(), &card);
    if (k > 1) {
      EXPECT_TRUE(leftOf(*offer[k - 2]->parent(), card));
    }
    showsPay(card, k, game::DailyRewardReward::dayCoins[k - 1]);
  }
  auto& claimBtn = objectOf("DailyRewardReward", "claimBtn");
  EXPECT_TRUE(claimBtn.activeSelf());
  EXPECT_EQ(call(claimBtn), "DailyRewardReward.giveSecondDayreward");
  auto& popupWatch = objectOf("DailyRewardReward", "rewardswatchAD");
  EXPECT_FALSE(popupWatch.activeSelf());
  EXPECT_EQ(call(popupWatch), "DailyRewardReward.watchadbtnclick");
}

// A first run: the calendar puts itself up on day 1 over the main panel, which keeps the popup's
// opener; closed, the opener brings up the popup on its own day 1 in place of the main panel.
TEST_F(ShippedScenes, AFirstRunOpensTheCalendarOnDayOneAndTheMainPanelOpensThePopup) {
  w.engine->start("MainMenu");
  w.frames(12);
  auto& calendar = objectOf("DailyReward", "dailyrewardPanel");
  ASSERT_TRUE(calendar.activeInHierarchy());
  EXPECT_TRUE(at("mainPanel").activeInHierarchy());
  EXPECT_TRUE(days("DailyReward", "rewards")[0]->activeInHierarchy());
  EXPECT_FALSE(days("DailyReward", "disableRewards")[0]->activeSelf());

  auto press = [&](const std::string& callName) {
    engine::Button* found = nullptr;
    w.engine->forEachObject([&](engine::SceneObject& o) {
      auto* b = o.getComponent<engine::Button>();
      if (b && b->call == callName && b->activeAndEnabled()) found = b;
    });
    ASSERT_NE(found, nullptr) << callName;
    EXPECT_TRUE(found->click());
  };
  press("DailyReward.backRewardBtn");
  EXPECT_FALSE(calendar.activeSelf());
  press("DailyRewardReward.showPanel");
  EXPECT_TRUE(objectOf("DailyRewardReward", "dailyrewardPanel").activeInHierarchy());
  EXPECT_FALSE(at("mainPanel").activeSelf());
  EXPECT_TRUE(days("DailyRewardReward", "rewards")[0]->activeInHierarchy());
  EXPECT_FALSE(days("DailyRewardReward", "locks")[0]->activeSelf());
  EXPECT_TRUE(objectOf("DailyRewardReward", "claimBtn").activeInHierarchy());
}

// The garage shows the cars the player will drive: the bodies of the driving prefabs, turning on
// a turntable, without anything that would make them drive or collide.
TEST_F(ShippedScenes, TheGarageModelsAreThePrefabBodiesOnATurntable) {
  w.engine->start("MainMenu");
  const json cars = field("cars");
  for (std::size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE("car " + std::to_string(i));
    auto& model = w.object(cars[i]["path"].get<std::string>());
    std::function<void(const engine::SceneObject&)> noPhysics = [&](const engine::SceneObject& o) {
      for (const char* type : {"RigidBody", "Collider", "CarController"})
        EXPECT_EQ(o.findComponent(type), nullptr) << o.path() << " has a " << type;
      for (auto& ch : o.children()) noPhysics(*ch);
    };
    noPhysics(model);
    const json prefab =
        readJson(sourceDir() / ("scenes/cars/car" + std::to_string(i) + ".json"))["objects"][0];
    // The driving prefab is the body and, after it, what only driving needs (the boarding point
    // and the pick-up camera shot).
    ASSERT_LE(model.children().size(), prefab["children"].size());
    for (std::size_t k = 0; k < model.children().size(); ++k)
      EXPECT_EQ(model.children()[k]->name, prefab["children"][k]["name"]);
  }
  auto& turntable = *w.object(cars[0]["path"].get<std::string>()).parent();
  const glm::quat before = turntable.transform().localRotation();
  w.frames(120);
  EXPECT_GT(std::abs(glm::dot(before, turntable.transform().localRotation()) - 1.f), 1e-4f)
      << "the turntable turns";
}

}  // namespace
