// The shipped level scene "GamePlay" as the game loads it, for what its interface owes the level
// controller: GameManager has every reference filled in, the countdown counts in the HUD, only the
// HUD and the driving controls show at the start, each panel's buttons call the operations that
// panel is for, and the panels come up and go away through the controller's operations as a player
// sees them.
#include <filesystem>
#include <map>
#include <set>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Tween.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarCamera.h"
#include "engine/vehicle/DrivingControls.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/mission/CameraRotate.h"
#include "game/mission/GameManager.h"
#include "game/mission/timer.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::json;
using gametest::fs::path;

class LevelScene : public ::testing::Test {
 protected:
  LevelScene() {
    w.engine->addModule(&animation);
    w.engine->setSceneList(engine::loadSceneList(path(TAXI_SOURCE_DIR) / "scenes/scenes.json"));
    w.save.setInt("coins", 1234);
    w.engine->start("GamePlay");
    w.frames(1);
  }
  ~LevelScene() override { engine::VehicleSettings::mobileControllerMode = modeBefore; }

  game::GameManager& gm() { return *game::GameManager::instance; }
  json field(const std::string& name) {
    return engine::types().find("GameManager")->field(name)->read(&gm());
  }
  // The object a reference field of the controller names.
  engine::SceneObject& at(const std::string& fieldName) {
    return w.object(field(fieldName)["path"].get<std::string>());
  }
  void call(const std::string& op) {
    engine::types().find("GameManager")->op(op)->invoke(gm(), {});
  }
  // A player's click on the button at that path.
  void press(const std::string& button) {
    auto* b = w.object(button).getComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->click()) << button << " did nothing";
  }

  void expectTheCityBehind(const std::string& panel) {
    ASSERT_TRUE(at(panel).activeSelf());
    const engine::Camera* drawing = engine::Camera::drawing(*w.engine);
    ASSERT_NE(drawing, nullptr) << "a black screen behind the panel";
    const auto* orbit = drawing->object().getComponent<game::CameraRotate>();
    ASSERT_NE(orbit, nullptr) << drawing->object().path() << " does not circle";
    EXPECT_EQ(orbit->target.get(), gm().player.get());
    const glm::vec3 before = drawing->object().transform().position();
    w.frames(60);
    EXPECT_EQ(engine::Camera::drawing(*w.engine), drawing);
    EXPECT_GT(glm::distance(drawing->object().transform().position(), before), 0.05f);

    float light = 1;  // the share of the city's light that reaches the screen
    std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
      if (!o.activeSelf()) return;
      if (o.name == "Backdrop") light *= 1 - o.getComponent<engine::Image>()->color.a;
      for (auto& ch : o.children()) walk(*ch);
    };
    walk(w.object("LevelUI"));
    EXPECT_GT(light, 0.3f) << "the city hardly shows";
    EXPECT_LT(light, 0.5f) << "the panel does not stand out from the city";
    EXPECT_EQ(w.object(at(panel).path() + "/Card").getComponent<engine::Image>()->color.a, 1.f);
  }

  const int modeBefore = engine::VehicleSettings::mobileControllerMode;
  GameWorld w;
  engine::AnimationSystem animation{*w.engine};
};

TEST_F(LevelScene, TheControllerHasEveryReferenceFilledIn) {
  for (const auto& line : w.platform.logLines())
    EXPECT_EQ(line.find("level_panels"), std::string::npos) << line;
  // Set while the level runs: by the level loader and by the points.
  const std::set<std::string> runtime = {"player", "pickdrop"};
  for (const auto& f : engine::types().find("GameManager")->fields) {
    if (f.isStatic || runtime.count(f.name)) continue;
    SCOPED_TRACE(f.name);
    const json v = f.read(&gm());
    ASSERT_FALSE(v.is_null()) << "not filled in";
    if (v.is_array()) {
      for (auto& entry : v) EXPECT_FALSE(entry.is_null());
    }
  }
  EXPECT_NE(at("followCam").getComponent<engine::CarCamera>(), nullptr) << "the rig";
  EXPECT_NE(at("followCamInner").getComponent<engine::Camera>(), nullptr);
  EXPECT_NE(at("controlPanel").getComponent<engine::DrivingControls>(), nullptr);
  for (const char* animated : {"fadePanel", "fadeText"})
    EXPECT_NE(at(animated).getComponent<engine::Tween>(), nullptr)
        << animated << " needs the prepared animation the messages restart";
  EXPECT_NE(at("fadeText").getComponent<engine::TextLabel>(), nullptr);
  EXPECT_NE(field("selectedclr"), field("disselectedclr")) << "the choice must show";
  for (const char* sound : {"levelcompleteaudio", "levelfailaudio"}) {
    const auto* source = at(sound).getComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr) << sound;
    EXPECT_TRUE(std::filesystem::is_regular_file(path(TAXI_SOURCE_DIR) / "assets" / source->clip))
        << source->clip;
  }
}

// The level's countdown shows its seconds in the HUD from its first tick, 0.2 s in.
TEST_F(LevelScene, TheCountdownCountsInTheHud) {
  ASSERT_TRUE(game::timer::instance.alive()) << "the level's countdown";
  EXPECT_EQ(field("timerTxt")["text"], "");
  w.frames(30);
  const float left = game::timer::instance->timeLeft;
  EXPECT_EQ(field("timerTxt")["text"], std::to_string(int(left) + 1));
  w.frames(60);
  EXPECT_EQ(field("timerTxt")["text"], std::to_string(int(left)));
}

TEST_F(LevelScene, OnlyTheHudAndTheDrivingControlsShowAtTheStart) {
  for (const char* panel :
       {"loadingPanel", "pausePanel", "completePanel", "failPanel", "fadePanel", "congratsPanel",
        "failimg", "comingsoonimg", "promoFullPanel", "settingPanel"})
    EXPECT_FALSE(at(panel).activeInHierarchy()) << panel;
  for (const char* shown : {"controlPanel", "timerTxt", "healthTxt"})
    EXPECT_TRUE(at(shown).activeInHierarchy()) << shown;
  EXPECT_EQ(field("healthTxt")["text"], "5") << "five hits allowed";
  EXPECT_FALSE(field("isPause").get<bool>());
  EXPECT_FALSE(field("isComplete").get<bool>());

  // The stars wait unlit, all alike, in a colour the result's yellow stands out from.
  const engine::Color unlit = gm().star1->color;
  EXPECT_EQ(gm().star2->color, unlit);
  EXPECT_EQ(gm().star3->color, unlit);
  EXPECT_NE(unlit, game::GameManager::starYellow);
}

// What each panel offers: the operations its buttons call, by class. The result and pause panels
// carry the rewarded videos the controller requests there.
TEST_F(LevelScene, EachPanelsButtonsCallWhatThatPanelIsFor) {
  const std::map<std::string, std::set<std::string>> offers = {
      {"Hud", {"GameManager.openSettingPanel", "GameManager.pauseGame", "DrivingControls.horn"}},
      {"FadePanel", {}},
      {"CongratsPanel", {}},
      {"FailImg", {}},
      {"PausePanel",
       {"GameManager.ResumeGame", "GameManager.restart", "GameManager.mainMenu",
        "GameManager.get500CoinsByAds"}},
      {"CompletePanel",
       {"GameManager.nextLevel", "GameManager.restart", "GameManager.mainMenu",
        "GameManager.get2xCoinsByAds"}},
      {"FailPanel",
       {"GameManager.restart", "GameManager.mainMenu", "GameManager.get500CoinsByAds",
        "GameManager.skipLevelClick"}},
      {"SettingPanel",
       {"GameManager.closeSettingPanel", "GameManager.soundOn", "GameManager.soundOff",
        "GameManager.buttonControl", "GameManager.steerinControl", "GameManager.tiltControl"}},
      {"LoadingPanel", {}},
      {"PromoFullPanel",
       {"inHouseAds.firstPromoLink", "inHouseAds.secondPromoLink", "inHouseAds.thirdPromoLink",
        "GameManager.mainMenu", "GameManager.comingSoonShow"}},
      {"ComingSoonImg", {}},
  };
  const auto& canvas = w.object("LevelUI");
  ASSERT_EQ(canvas.children().size(), offers.size());
  for (auto& panel : canvas.children()) {
    SCOPED_TRACE(panel->name);
    ASSERT_TRUE(offers.count(panel->name));
    std::set<std::string> calls;
    std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
      if (auto* b = o.getComponent<engine::Button>(); b && !b->call.empty()) {
        SCOPED_TRACE(o.path());
        calls.insert(b->call);
        ASSERT_TRUE(b->target.alive());
        const auto* type = engine::types().find(b->className());
        ASSERT_NE(type, nullptr);
        ASSERT_NE(type->op(b->operationName()), nullptr);
        EXPECT_NE(b->target->findComponent(b->className()), nullptr)
            << "the target " << b->target->path() << " does not carry " << b->className();
        // The steering choices are a player's: they click.
        if (type->op(b->operationName())->arg == engine::ArgKind::boolean) {
          EXPECT_EQ(b->arg, json(true));
        }
      }
      for (auto& ch : o.children()) walk(*ch);
    };
    walk(*panel);
    EXPECT_EQ(calls, offers.at(panel->name));
  }
}

TEST_F(LevelScene, PauseAndSettingsComeUpFromTheHudAndHoldTheLevel) {
  press("LevelUI/Hud/Pause");
  EXPECT_TRUE(at("pausePanel").activeSelf());
  EXPECT_EQ(field("totaltxtP")["text"], "1234");
  EXPECT_TRUE(field("isPause").get<bool>());
  press("LevelUI/PausePanel/Card/Resume");
  EXPECT_FALSE(at("pausePanel").activeSelf());
  EXPECT_FALSE(field("isPause").get<bool>());

  press("LevelUI/Hud/Settings");
  ASSERT_TRUE(at("settingPanel").activeSelf());
  EXPECT_TRUE(field("isPause").get<bool>());
  press("LevelUI/SettingPanel/Card/Tilt");
  EXPECT_TRUE(at("tiltradio").activeSelf());
  EXPECT_FALSE(at("buttonradio").activeSelf());
  EXPECT_EQ(gm().tiltimg->color, gm().selectedclr);
  EXPECT_EQ(gm().buttonimg->color, gm().disselectedclr);
  EXPECT_EQ(w.save.getInt("control"), 3);
  press("LevelUI/SettingPanel/Card/SoundOff");
  EXPECT_TRUE(at("soundon").activeSelf()) << "the way back to sound on";
  EXPECT_FALSE(at("soundoff").activeSelf());
  press("LevelUI/SettingPanel/Card/Close");
  EXPECT_FALSE(at("settingPanel").activeSelf());
  EXPECT_FALSE(field("isPause").get<bool>());
}

// The message banner drops in and its words fade up, from the start each time it opens.
TEST_F(LevelScene, TheMessageOpensWithItsAnimationsAndClosesTwoSecondsLater) {
  call("activateFade");
  auto& panel = at("fadePanel");
  ASSERT_TRUE(panel.activeSelf());
  EXPECT_EQ(field("fadeText")["text"], "PASSENEGER PICKED!!");
  auto* drop = panel.getComponent<engine::Tween>();
  auto* fade = at("fadeText").getComponent<engine::Tween>();
  EXPECT_TRUE(drop->isPlaying());
  EXPECT_TRUE(fade->isPlaying());
  w.frames(60);
  EXPECT_TRUE(drop->isComplete());
  EXPECT_TRUE(fade->isComplete());
  auto* words = at("fadeText").getComponent<engine::TextLabel>();
  EXPECT_FLOAT_EQ(words->color.a, 1.f) << "readable once it has faded up";
  w.frames(65);
  EXPECT_FALSE(panel.activeSelf());

  call("activateFadeDrop");
  EXPECT_EQ(field("fadeText")["text"], "PASSENEGER DROPPED!!");
  EXPECT_TRUE(drop->isPlaying()) << "played again from its start";
  EXPECT_LT(words->color.a, 0.5f);
}

TEST_F(LevelScene, TheEndOfALevelShowsItsPicturesPanelsAndSounds) {
  game::timer::instance->timeLeft = 0;  // the countdown fails the level at its next tick
  w.frames(61);
  EXPECT_TRUE(at("failimg").activeSelf());
  EXPECT_EQ(gm().levelfailaudio->plays(), 1);
  w.frames(3 * 60 + 2);
  EXPECT_TRUE(at("failPanel").activeSelf());
  EXPECT_EQ(field("totaltxtF")["text"], "1234");
  // Why, under the title of the fail panel.
  ASSERT_NE(engine::types().find("GameManager")->field("failReasonTxt"), nullptr);
  EXPECT_EQ(field("failReasonTxt")["text"], "TIME IS UP");
  const auto& reason = at("failReasonTxt");
  EXPECT_TRUE(reason.activeInHierarchy());
  const auto& title = w.object("LevelUI/FailPanel/Card/Title");
  ASSERT_EQ(reason.parent(), title.parent()) << "on the fail panel's card";
  const glm::vec2 screen{1280, 720};
  EXPECT_GE(engine::screenRect(reason, screen)->min.y, engine::screenRect(title, screen)->max.y);

  call("callCompletePanel");
  EXPECT_TRUE(at("completePanel").activeSelf());
  EXPECT_FALSE(at("followCam").activeSelf()) << "the driving camera rests behind the results";
  EXPECT_EQ(field("totaltxtC")["text"], "1234");
}

// Behind the complete and fail panels the city carries on: a camera circles the taxi, and what
// the panels lay over it (with the fail picture that stays up under the fail panel) dims it but
// lets it show. The cards themselves are opaque, so their words read the same over any picture.
TEST_F(LevelScene, BehindTheCompletePanelTheCityShowsDimmedFromACameraCirclingTheTaxi) {
  call("levelCompleted");
  w.frames(4 * 60 + 2);
  expectTheCityBehind("completePanel");
}

TEST_F(LevelScene, BehindTheFailPanelTheCityShowsDimmedFromACameraCirclingTheTaxi) {
  call("levelFailed");
  w.frames(3 * 60 + 2);
  expectTheCityBehind("failPanel");
}

// Restart and Next load 5 s after the press, Home 7 s: the bar is nearly full at 5 s and still
// filling, so it neither stalls full nor jumps at the shorter waits.
TEST_F(LevelScene, TheLoadingBarFillsFromEmptyOverTheLongestWait) {
  call("restart");
  ASSERT_TRUE(at("loadingPanel").activeSelf());
  auto& fill = *w.object("LevelUI/LoadingPanel/Bar/Fill").getComponent<engine::Image>();
  w.frames(1);
  EXPECT_LT(fill.fillAmount, 0.05f);
  w.frames(5 * 60 - 3);
  EXPECT_GT(fill.fillAmount, 0.85f);
  EXPECT_LT(fill.fillAmount, 0.99f);
}

}  // namespace
