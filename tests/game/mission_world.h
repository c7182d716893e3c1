// MissionWorld: a headless level for the tests of the points, the taxi's handler, the passengers,
// the hail volumes, the arrows and the orbiting camera. Besides the sound and analytics services
// it holds the real controller (GameManager, on "UI", with the panels and texts the chain uses as
// children) and countdown, the taxi ("Taxi": a RigidBody, a Collider and PlayerCollision, with its
// boarding point 2 units to its right), the driving camera, the pick-up camera and a level chain:
//
//   Level/Stage1     pick-up ("Point", tagged "Pick"), its waiting passengers and a hail volume
//   Level/Arrows2    the arrow towards Stage2, switched on when the chain leaves Stage1
//   Level/Stage2     drop-off ("Point", tagged "Drop"), the passenger who gets out ("Out1"), and
//                    where that passenger walks to ("DropTarget")
//   Level/Stage3..4  with `finalDrop` off: Stage2 leads on to a pick-up (Stage3, its arrow
//                    Arrows3) and that to Stage4
//   Level/Pedestrian ("Civilian", with an animator that falls on "Dead"), Level/Obstacle ("Fail")
//   Hud              the guide to the next point (hudGuide) and its Guide, stored off
//
// Triggers and contacts are handed to the taxi's handler directly (enter, hit): the physics world
// that would find them is tested on its own.
//
//   MissionWorld m;
//   m.started();
//   m.enter("Stage1/Point");
//   m.seconds(2.7);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/mission/GameManager.h"
#include "game/mission/PassengerMovement.h"
#include "game/mission/PlayerCollision.h"
#include "sdk/analytics/Analytics.h"
#include "tests/game/GameWorld.h"
#include "tests/support/SceneBuilder.h"

namespace missiontest {

using gametest::json;

using testsupport::at;
using testsupport::node;
using testsupport::with;

// A person with a walk and an idle state, driven by the "Walk" and "Idle" bools.
inline json passenger(const std::string& name, bool active = true) {
  const json animator = with(
      "Animator",
      {{"entry", "Idle"},
       {"states", {{{"name", "Idle"}, {"preset", "idle"}}, {{"name", "Walk"}, {"preset", "walk"}}}},
       {"transitions",
        {{{"to", "Walk"}, {"bool", "Walk"}, {"value", true}},
         {{"to", "Idle"}, {"bool", "Walk"}, {"value", false}}}}});
  return node(name, active, {with("PassengerMovement"), animator});
}

inline const glm::vec3 kTaxiPoint{2.f, 0.f, 0.f};  // the boarding point, the taxi at the origin
inline const glm::vec3 kDropTarget{10.f, 0.f, 6.f};

struct ChainOptions {
  std::vector<float> waiting{3.025f};  // each waiting passenger's distance from the boarding point
  bool waitingInStage = true;          // the waiting passengers belong to Stage1 (hidden with it)
  bool finalDrop = true;               // the drop-off at Stage2 completes the level
  bool startAtDrop = false;            // the level begins with Stage2 current (Stage1 already done)
  bool physics = false;                // a physics world, so that the taxi's body moves
};

inline json chain(const ChainOptions& o) {
  json level = json::array(), waitingRefs = json::array(), waiting = json::array();
  for (std::size_t i = 0; i < o.waiting.size(); ++i) {
    const std::string name = "Waiting" + std::to_string(i + 1);
    waiting.push_back(at(passenger(name), kTaxiPoint + glm::vec3(o.waiting[i], 0.f, 0.f)));
    waitingRefs.push_back(o.waitingInStage ? "Level/Stage1/" + name : "Level/Street/" + name);
  }
  const json trigger = with("Collider", {{"trigger", true}});
  json stage1 =
      json::array({node("Point", true,
                        {trigger, with("PickPoint", {{"passengers", waitingRefs},
                                                     {"nextpoint", "Level/Stage2"},
                                                     {"deactiveObj", "Level/Stage1"},
                                                     {"endArrows", "Level/Arrows2"}})},
                        json::array(), "Pick"),
                   node("Hail", true, {trigger, with("taxicalling", {{"isFemale", false}})})});
  if (o.waitingInStage)
    for (auto& p : waiting) stage1.push_back(p);
  else
    level.push_back(node("Street", true, json::array(), waiting));
  level.push_back(node("Stage1", !o.startAtDrop, json::array(), stage1));

  const json arrow = with("MeshRenderer");
  level.push_back(node("Arrows2", o.startAtDrop, {arrow, with("DirectionArrowAnim")}));
  json drop = {{"passengers", {"Level/Stage2/Out1"}},
               {"dropTarget", "Level/Stage2/DropTarget"},
               {"deactiveObj", "Level/Stage2"},
               {"deactiveArrow", "Level/Arrows2"},
               {"isComplete", o.finalDrop}};
  if (!o.finalDrop) {
    drop["nextpoint"] = "Level/Stage3";
    drop["endArrows"] = "Level/Arrows3";
  }
  level.push_back(
      node("Stage2", o.startAtDrop, json::array(),
           {node("Point", true, {trigger, with("PickPoint", drop)}, json::array(), "Drop"),
            passenger("Out1", false), at(node("DropTarget"), kDropTarget)}));
  if (!o.finalDrop) {
    level.push_back(node("Arrows3", false, {arrow, with("DirectionArrowAnim")}));
    level.push_back(node("Stage3", false, json::array(),
                         {node("Point", true,
                               {trigger, with("PickPoint", {{"nextpoint", "Level/Stage4"},
                                                            {"deactiveObj", "Level/Stage3"}})},
                               json::array(), "Pick")}));
    level.push_back(
        node("Stage4", false, json::array(),
             {node("Point", true, {trigger, with("PickPoint", {{"deactiveObj", "Level/Stage4"}})},
                   json::array(), "Drop")}));
  }
  const json fall = with(
      "Animator",
      {{"entry", "Idle"},
       {"states", {{{"name", "Idle"}, {"preset", "idle"}}, {{"name", "Fall"}, {"preset", "fall"}}}},
       {"transitions", {{{"to", "Fall"}, {"trigger", "Dead"}}}}});
  level.push_back(node("Pedestrian", true, {with("Collider"), fall}, json::array(), "Civilian"));
  level.push_back(node("Obstacle", true, {with("Collider")}, json::array(), "Fail"));
  return node("Level", true, json::array(), level);
}

// The controller with the panels and texts that the points, the taxi and the passengers reach.
inline json controller() {
  json children = json::array();
  const json fade = with("Tween", {{"property", "alpha"}, {"duration", 0.5}});
  for (const char* panel : {"Complete", "Fail", "Congrats", "FailImg", "Loading", "Pause"})
    children.push_back(node(panel, false));
  children.push_back(node("Controls"));
  children.push_back(node("Fade", false, {fade}));
  children.push_back(node("FadeText", true, {with("TextLabel"), fade}));
  for (const char* t : {"TimerTxt", "HealthTxt", "TotalC", "TotalF"})
    children.push_back(node(t, true, {with("TextLabel", {{"text", "5"}})}));
  children.push_back(node("FailReason", true, {with("TextLabel")}));
  for (const char* star : {"Star1", "Star2", "Star3"})
    children.push_back(node(star, true, {with("Image")}));
  for (const char* sound : {"CompleteAudio", "FailAudio"})
    children.push_back(node(sound, true, {with("AudioSource", {{"clip", "sounds/click.wav"}})}));
  const json fields = {{"followCam", "MainCamera"},
                       {"followCamInner", "MainCamera"},
                       {"completePanel", "./Complete"},
                       {"failPanel", "./Fail"},
                       {"congratsPanel", "./Congrats"},
                       {"failimg", "./FailImg"},
                       {"loadingPanel", "./Loading"},
                       {"pausePanel", "./Pause"},
                       {"controlPanel", "./Controls"},
                       {"fadePanel", "./Fade"},
                       {"fadeText", "./FadeText"},
                       {"timerTxt", "./TimerTxt"},
                       {"healthTxt", "./HealthTxt"},
                       {"totaltxtC", "./TotalC"},
                       {"totaltxtF", "./TotalF"},
                       {"star1", "./Star1"},
                       {"star2", "./Star2"},
                       {"star3", "./Star3"},
                       {"levelcompleteaudio", "./CompleteAudio"},
                       {"levelfailaudio", "./FailAudio"},
                       {"failReasonTxt", "./FailReason"},
                       {"player", "Taxi"}};
  return node("UI", true, {with("GameManager", fields)}, children);
}

inline json soundService() {
  auto source = [](const char* name) {
    return node(name, true, {with("AudioSource", {{"clip", "sounds/click.wav"}})});
  };
  return node("SoundManager", true,
              {with("soundManager", {{"btnclick", "./btnclick"},
                                     {"maleAudio", "./maleAudio"},
                                     {"femaleAudio", "./femaleAudio"},
                                     {"bgSound", "./bgSound"}})},
              {source("btnclick"), source("maleAudio"), source("femaleAudio"), source("bgSound")});
}

inline json taxi() {
  json point = node("TaxiPoint");
  point["transform"] = {{"position", {kTaxiPoint.x, kTaxiPoint.y, kTaxiPoint.z}},
                        {"rotation", {0, 90, 0}}};
  return node("Taxi", true,
              {with("RigidBody"), with("Collider"),
               with("PlayerCollision", {{"taxiPoint", "./TaxiPoint"},
                                        {"camanim", "PickupCam"},
                                        {"maincamera", "MainCamera"}})},
              {point}, "Player");
}

inline json cameras() {
  const json shot = {
      {"name", "playerPickupCam"}, {"preset", "cameraMove"}, {"to", {{"position", {0, 6, -6}}}}};
  json animator = with("Animator", {{"states", {shot}}});
  animator["enabled"] = false;  // the shot plays only when the taxi reaches a point
  return json::array({node("MainCamera", true, {with("Camera")}),
                      node("PickupCam", false, {with("Camera"), animator})});
}

// The HUD's guide to the next point ("Hud/Guide", stored off), with its speed, arrow and distance.
inline json hud() {
  const json fields = {{"guide", "Hud/Guide"},
                       {"speedTxt", "Hud/Guide/Speed"},
                       {"compass", "Hud/Guide/Compass"},
                       {"distanceTxt", "Hud/Guide/Distance"},
                       {"arrowTurn", -90}};
  return node(
      "Hud", true, {with("hudGuide", fields)},
      {node("Guide", false, json::array(),
            {node("Speed", true, {with("TextLabel")}), node("Compass", true, {with("Image")}),
             node("Distance", true, {with("TextLabel")})})});
}

class MissionWorld {
 public:
  explicit MissionWorld(ChainOptions o = {}) {
    json objects =
        json::array({soundService(), node("AnalyticsManager", true, {with("AnalyticsManager")}),
                     controller(), node("Timer", true, {with("timer")}), taxi(), hud()});
    for (auto& c : cameras()) objects.push_back(c);
    objects.push_back(chain(o));
    w.engine->addModule(&animation);
    if (o.physics) {
      physics = std::make_unique<engine::PhysicsWorld>(*w.engine);
      w.engine->addModule(physics.get());
    }
    w.load(objects, "GamePlay");
  }
  ~MissionWorld() {
    w.engine->removeModule(&animation);
    if (physics) w.engine->removeModule(physics.get());
  }

  game::GameManager& gm() const { return *game::GameManager::instance; }
  engine::SceneObject& obj(const std::string& path) const { return w.object(path); }
  engine::SceneObject& level(const std::string& child) const { return obj("Level/" + child); }
  game::PlayerCollision& handler() const {
    return *obj("Taxi").getComponent<game::PlayerCollision>();
  }
  bool carStopped() const { return obj("Taxi").getComponent<engine::RigidBody>()->isKinematic(); }
  // Own flag and ancestors': what the player could see.
  bool shown(const std::string& path) const { return obj(path).activeInHierarchy(); }
  bool stageOn(const std::string& stage) const { return level(stage).activeSelf(); }
  std::string text(const std::string& uiChild) const {
    return obj("UI/" + uiChild).getComponent<engine::TextLabel>()->text;
  }
  // The message on screen, or "" while its panel is closed.
  std::string message() const { return shown("UI/Fade") ? text("FadeText") : ""; }
  bool shotPlaying() const {
    auto* cam = obj("PickupCam").getComponent<engine::Animator>();
    return shown("PickupCam") && cam->enabled() && cam->stateName() == "playerPickupCam" &&
           !obj("MainCamera").getComponent<engine::Camera>()->enabled();
  }
  bool drivingCamera() const {
    return !shown("PickupCam") && obj("MainCamera").getComponent<engine::Camera>()->enabled();
  }
  engine::Animator& animator(const std::string& path) const {
    return *obj(path).getComponentInChildren<engine::Animator>();
  }
  glm::vec3 position(const std::string& path) const { return obj(path).transform().position(); }
  int plays(const std::string& source) const {
    return obj("SoundManager/" + source).getComponent<engine::AudioSource>()->plays();
  }
  int failures() const {
    int n = 0;
    for (auto& e : sdk::Analytics::eventsThisRun()) n += e.rfind("LevelFail", 0) == 0;
    return n;
  }

  // The taxi drives into a level object's trigger / runs into a level object.
  void enter(const std::string& levelChild) {
    handler().onTriggerEntry(*level(levelChild).getComponent<engine::Collider>());
  }
  void hit(const std::string& levelChild) {
    engine::SceneObject& other = level(levelChild);
    engine::Contact c;
    c.collider = obj("Taxi").getComponent<engine::Collider>()->ref<engine::Collider>();
    c.otherCollider = other.getComponent<engine::Collider>()->ref<engine::Collider>();
    c.other = other.ref();
    c.otherTag = other.tag;
    handler().onContact(c);
  }

  double now() const { return w.engine->time().time; }
  // Frames at 60 a second for s seconds of game time from now.
  void seconds(double s) { w.runUntil(now() + s); }
  // The scene start, and the countdown begun.
  void started() { seconds(0.25); }
  // Times from a moment of the test: mark() it, then run to moments after it.
  void mark() { mark_ = now(); }
  void to(double sinceMark) { w.runUntil(mark_ + sinceMark); }
  // The last frame before a moment after the mark.
  void justBefore(double sinceMark) { w.runUntil(mark_ + sinceMark - kFrame); }
  // Frames until `done` holds (at most `limit` seconds); false when it never did.
  template <class Fn>
  bool until(Fn done, double limit = 10) {
    const double end = now() + limit;
    while (!done()) {
      if (now() > end) return false;
      w.frames(1);
    }
    return true;
  }

  static constexpr double kFrame = 1.0 / 60.0;

  gametest::GameWorld w;
  engine::AnimationSystem animation{*w.engine};
  std::unique_ptr<engine::PhysicsWorld> physics;

 private:
  double mark_ = 0;
};

}  // namespace missiontest
