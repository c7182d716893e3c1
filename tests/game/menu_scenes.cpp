// The shipped first scene and menu scene, as the game loads them: every reference resolves, the
// splash bar fills over the three seconds before the menu, the menu controller has every field
// filled in, its buttons call its own operations, and the scene starts as the menu expects (only
// the main panel up, car 0 in the garage, level 1 playable, one level slot per level of GamePlay).
#include <fstream>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;
using gametest::fs::path;

path sourceDir() { return path(TAXI_SOURCE_DIR); }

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
    w.engine->addModule(&animation);
    w.engine->setSceneList(engine::loadSceneList(sourceDir() / "scenes/scenes.json"));
  }
  void expectNoSceneWarnings() {
    for (const auto& line : w.platform.logLines())
      EXPECT_EQ(line.find("[scene]"), std::string::npos) << line;
  }
  engine::Component& menu() { return w.object("MainMenu").component("MainMenu"); }
  json field(const std::string& name) {
    const auto* f = engine::types().find("MainMenu")->field(name);
    if (!f) throw std::runtime_error("MainMenu has no field " + name);
    return f->read(&menu());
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

TEST_F(ShippedScenes, TheMenuControllerHasEveryFieldFilledIn) {
  w.engine->start("MainMenu");
  expectNoSceneWarnings();
  const auto& type = *engine::types().find("MainMenu");
  for (const auto& f : type.fields) {
    if (f.isStatic) continue;
    SCOPED_TRACE(f.name);
    const json v = f.read(&menu());
    ASSERT_FALSE(v.is_null()) << "not filled in";
    if (v.is_array()) {
      EXPECT_FALSE(v.empty());
      for (auto& entry : v) EXPECT_FALSE(entry.is_null());
    }
  }
  EXPECT_EQ(field("carPrice"), json({0, 1200, 2500, 5000, 8000, 15000}));
  EXPECT_EQ(field("cars").size(), 6u);
  EXPECT_EQ(field("carsSpecs").size(), 6u);
  EXPECT_EQ(field("adCoins").size(), 4u);
  EXPECT_NE(field("selectedclr"), field("disselectedclr")) << "the choice must show";
  ASSERT_NE(at("bottombar").getComponent<engine::Tween>(), nullptr) << "the slide it restarts";
  EXPECT_NE(at("camera").findComponent("Camera"), nullptr);
}

TEST_F(ShippedScenes, EveryMenuButtonCallsAnOperationOfTheMenu) {
  w.engine->start("MainMenu");
  const auto& type = *engine::types().find("MainMenu");
  int bound = 0;
  w.engine->forEachObject([&](engine::SceneObject& o) {
    auto* b = o.getComponent<engine::Button>();
    if (!b || b->call.empty()) return;  // a popup's backdrop only takes the pointer
    SCOPED_TRACE(o.path());
    ++bound;
    EXPECT_EQ(b->className(), "MainMenu");
    EXPECT_NE(type.op(b->operationName()), nullptr);
    ASSERT_TRUE(b->target.alive());
    EXPECT_EQ(b->target->path(), "MainMenu");
  });
  EXPECT_GT(bound, 30);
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
    ASSERT_EQ(model.children().size(), prefab["children"].size());
    for (std::size_t k = 0; k < model.children().size(); ++k)
      EXPECT_EQ(model.children()[k]->name, prefab["children"][k]["name"]);
  }
  auto& turntable = *w.object(cars[0]["path"].get<std::string>()).parent();
  const glm::quat before = turntable.transform().localRotation;
  w.frames(120);
  EXPECT_GT(std::abs(glm::dot(before, turntable.transform().localRotation) - 1.f), 1e-4f)
      << "the turntable turns";
}

}  // namespace
