// The shipped levels of "GamePlay", each loaded as the game loads it: every reference resolves,
// the countdown is the level's own, the chain of stages is complete from its first stage (every
// stage reached once, every pick-up's riders get out at a drop-off with somewhere to walk to, the
// last drop-off completes the level), the start and the points are on a road and the people on a
// pavement, and every car carries what the taxi's handler plays the pick-up with.
#include <fstream>
#include <set>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/vehicle/CarAudio.h"
#include "game/mission/GameManager.h"
#include "game/mission/Levelloading.h"
#include "game/mission/PassengerMovement.h"
#include "game/mission/PickPoint.h"
#include "game/mission/PlayerCollision.h"
#include "game/mission/timer.h"
#include "tests/game/GameWorld.h"

namespace {

using engine::SceneObject;
using gametest::GameWorld;
using gametest::json;
using gametest::fs::path;

using gametest::shippedLevels;
using gametest::sourceDir;

// Strict ancestry: the climb starts at the parent, so an object is not below itself.
bool below(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

// A person the walk can drive: the walk script and, on it or below, an animator with the two
// states the walk switches between.
void expectRider(const SceneObject& o) {
  SCOPED_TRACE(o.path());
  EXPECT_NE(o.getComponent<game::PassengerMovement>(), nullptr);
  const engine::Animator* a = nullptr;
  // A std::function because the lambda has to call itself by name. It goes depth first, the object
  // before its children, and the first animator found is kept.
  std::function<void(const SceneObject&)> find = [&](const SceneObject& s) {
    if (!a) a = s.getComponent<engine::Animator>();
    for (auto& ch : s.children()) find(*ch);
  };
  find(o);
  // This ends only expectRider, not the calling test, and keeps the loop below from dereferencing
  // null.
  ASSERT_NE(a, nullptr) << "a passenger without an animator never starts walking";
  std::set<std::string> states;
  for (auto& s : a->states) states.insert(s.name);
  EXPECT_TRUE(states.count("Walk") && states.count("Idle"));
}

class ShippedLevel : public ::testing::TestWithParam<int> {
 protected:
  ShippedLevel() {
    w.engine->addModule(&animation);
    gametest::startShippedLevel(w, GetParam());
  }

  SceneObject& level() { return w.object("Levels/Level" + std::to_string(GetParam())); }

  // The road strips of the level's scenery, as x and z extents.
  struct Strip {
    float x0, x1, z0, z1;
  };
  // Takes each child's position as its centre and its local scale as its full size: x 10 with
  // scale 4 spans 8 to 12. Rotation and the parents' scale are not applied, so the strips have to
  // lie along the axes under unscaled parents.
  std::vector<Strip> roads() {
    std::vector<Strip> out;
    for (auto& r : level().find("Scenery/Roads")->children()) {
      const auto& t = r->transform();
      const glm::vec3 p = t.position(), s = t.localScale();
      out.push_back({p.x - s.x / 2, p.x + s.x / 2, p.z - s.z / 2, p.z + s.z / 2});
    }
    return out;
  }
  // Height is ignored and the edges count as road, so a point exactly on a kerb line is on the
  // road.
  bool onRoad(glm::vec3 p) {
    for (const Strip& s : roads())
      if (p.x >= s.x0 && p.x <= s.x1 && p.z >= s.z0 && p.z <= s.z1) return true;
    return false;
  }

  // Declared before the animation system, which is built from its engine; members are destroyed in
  // reverse, so the engine outlives the module.
  GameWorld w;
  engine::AnimationSystem animation{*w.engine};
};

TEST_P(ShippedLevel, LoadsWithEveryReferenceResolvedAndItsOwnCountdown) {
  for (const auto& line : w.platform.logLines()) {
    EXPECT_EQ(line.find("[scene]"), std::string::npos) << line;
    EXPECT_EQ(line.find("[anim]"), std::string::npos) << line;
  }
  EXPECT_TRUE(level().activeSelf());
  ASSERT_TRUE(game::timer::instance.alive());
  EXPECT_EQ(game::timer::instance->object().path(), level().path() + "/Countdown")
      << "the countdown that the level scene starts is the level's";
  EXPECT_GT(game::timer::instance->timeLeft, 30.f);
}

// The level scene names every level, but only the one played is read and built: the others
// stay empty objects of their names, so a game of many levels starts one as fast as a few.
TEST_P(ShippedLevel, OnlyThePlayedLevelIsBuilt) {
  for (int other : shippedLevels()) {
    SceneObject& o = w.object("Levels/Level" + std::to_string(other));
    if (other == GetParam()) {
      EXPECT_NE(o.find("Scenery"), nullptr);
      EXPECT_NE(o.find("Start"), nullptr);
    } else {
      EXPECT_TRUE(o.children().empty()) << o.path();
      EXPECT_FALSE(o.activeSelf()) << o.path();
    }
  }
  ASSERT_TRUE(game::Levelloading::instance.alive());
  const auto& starts = game::Levelloading::instance->startCubes;
  ASSERT_EQ(int(starts.size()), int(shippedLevels().size()));
  EXPECT_EQ(&starts[GetParam() - 1]->object(), level().find("Start"));
}

TEST_P(ShippedLevel, TheChainIsCompleteFromTheFirstStage) {
  // Gathers the direct children whose names begin with "Stage", to compare with the stages the
  // walk really visits.
  std::set<const SceneObject*> stages;
  for (auto& c : level().children())
    if (c->name.rfind("Stage", 0) == 0) stages.insert(c.get());
  ASSERT_FALSE(stages.empty());

  SceneObject* stage = game::GameManager::instance->pickdrop.raw();
  ASSERT_NE(stage, nullptr) << "the first point registers its stage as the level starts";
  EXPECT_EQ(stage->name, "Stage1");
  std::set<const SceneObject*> reached;
  int riders = 0;  // picked up and not yet dropped off
  // Follows nextpoint from stage to stage, carrying the rider count along, until a point has no
  // next one.
  while (stage) {
    SCOPED_TRACE(stage->path());
    // Also what ends the loop on a circular chain, since a repeated stage fails the insert and
    // leaves the test.
    ASSERT_TRUE(reached.insert(stage).second) << "the chain comes back to a stage";
    // The stage has just been inserted, so the size is 1 only on the first pass.
    EXPECT_EQ(stage->activeSelf(), reached.size() == 1) << "only the first stage starts on";
    game::PickPoint* point = game::PickPoint::findOn(*stage);
    ASSERT_NE(point, nullptr);
    SceneObject& o = point->object();
    EXPECT_EQ(point->deactiveObj.raw(), stage) << "a point names its own stage";
    const auto* trigger = o.getComponent<engine::Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->trigger);
    ASSERT_TRUE(o.tag == "Pick" || o.tag == "Drop") << o.tag;
    ASSERT_GT(point->passengers.size(), 0);
    for (auto& p : point->passengers) {
      ASSERT_TRUE(p.alive());
      expectRider(*p);
      if (o.tag == "Pick") {
        EXPECT_TRUE(below(*p, *stage)) << p->path() << ": a waiting passenger left outside the "
                                       << "stage would move the chain on past the drop-off";
        EXPECT_TRUE(p->activeSelf());
      } else {
        EXPECT_FALSE(below(*p, *stage)) << p->path() << " would vanish with the stage";
        EXPECT_FALSE(p->activeSelf()) << p->path() << " shows before getting out";
      }
    }
    if (o.tag == "Pick") {
      riders += point->passengers.size();
      EXPECT_FALSE(point->isComplete);
      EXPECT_TRUE(point->nextpoint.alive()) << "a pick-up never ends the level";
    } else {
      // Pick-ups add up until a drop-off: two riders and then one more need a drop-off listing
      // three, after which the count starts again from zero.
      EXPECT_EQ(point->passengers.size(), riders) << "everyone picked up gets out";
      riders = 0;
      EXPECT_TRUE(point->dropTarget.alive()) << "where the passengers walk to";
    }
    if (point->nextpoint.alive()) {
      EXPECT_FALSE(point->isComplete);
      EXPECT_TRUE(point->endArrows.alive()) << "the arrows towards the next point";
      EXPECT_TRUE(stages.count(point->nextpoint.raw())) << point->nextpoint->path();
      stage = point->nextpoint.raw();
    } else {
      EXPECT_EQ(o.tag, "Drop");
      EXPECT_TRUE(point->isComplete) << "the last drop-off completes the level";
      EXPECT_TRUE(point->deactiveArrow.alive());
      stage = nullptr;
    }
  }
  // Comparing whole sets also catches a visited stage that is not among this level's own.
  EXPECT_EQ(reached, stages) << "a stage the chain never reaches";
  // Not zero if the chain ends on a pick-up, whose riders would still be in the car.
  EXPECT_EQ(riders, 0);
}

TEST_P(ShippedLevel, TheStartAndThePointsAreOnRoadsAndThePeopleOnPavements) {
  auto& loader = *game::Levelloading::instance;
  // Levels supplied the parameter range, so equal sizes keep the index below within startCubes:
  // level 1 reads entry 0.
  ASSERT_EQ(loader.startCubes.size(), loader.Levels.size());
  const engine::Transform& start = *loader.startCubes[GetParam() - 1];
  EXPECT_TRUE(below(start.object(), level())) << "the level's own marker";
  EXPECT_TRUE(onRoad(start.position())) << "the start";
  // An exact comparison: the car must stand on the marker itself after the first frame, not merely
  // near it.
  EXPECT_EQ(game::GameManager::instance->player->transform().position(), start.position());

  std::vector<SceneObject*> points, people, targets;
  // Riders who are switched off, as those waiting at a drop-off are, stay out of the people list;
  // civilians are taken whether on or off.
  w.engine->forEachObject([&](SceneObject& o) {
    if (!below(o, level())) return;
    if (o.getComponent<game::PickPoint>()) points.push_back(&o);
    if (o.getComponent<game::PassengerMovement>() && o.activeSelf()) people.push_back(&o);
    if (o.name == "DropTarget") targets.push_back(&o);
    if (o.tag == "Civilian") people.push_back(&o);
  });
  // With no points the loop below would pass without checking anything.
  ASSERT_FALSE(points.empty());
  for (auto* p : points) EXPECT_TRUE(onRoad(p->transform().position())) << p->path();
  for (auto* t : targets) EXPECT_FALSE(onRoad(t->transform().position())) << t->path();
  for (auto* p : people) EXPECT_FALSE(onRoad(p->transform().position())) << p->path();

  // Pedestrians stroll 20 m along their forward and back: all of it on the pavement.
  for (auto& ped : level().find("Pedestrians")->children()) {
    const auto& t = ped->transform();
    // Eleven samples, from 0 to 20 inclusive; steps of 2 are exact in float, so the far end is not
    // lost to rounding.
    for (float along = 0; along <= 20.f; along += 2.f)
      EXPECT_FALSE(onRoad(t.position() + t.forward() * along)) << ped->path() << " at " << along;
  }
}

// A face of a kilometre and more (the ground was one box) left some GL drivers, the browser's
// among them, a depth too coarse near the camera: the grass showed through the road strips 2 cm
// above it. The city's drawn boxes are no wider than a few blocks both ways.
TEST_P(ShippedLevel, NoDrawnBoxOfTheCityIsWideBothWays) {
  int drawn = 0;
  w.engine->forEachObject([&](SceneObject& o) {
    if (!below(o, level()) || !o.getComponent<engine::MeshRenderer>()) return;
    ++drawn;
    const glm::vec3 s = o.transform().localScale();
    EXPECT_LE(std::min(std::abs(s.x), std::abs(s.z)), 150.f) << o.path();
  });
  EXPECT_GT(drawn, 0);
}

// Goes through every car the loader lists, not just the one this run's save selects.
TEST_P(ShippedLevel, EveryCarCarriesThePickUpShot) {
  for (auto& car : game::Levelloading::instance->Players) {
    SCOPED_TRACE(car->path());
    auto* handler = car->getComponent<game::PlayerCollision>();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->taxiPoint.alive());
    // The point has to sit on a descendant of the car; one on the car object itself fails.
    EXPECT_TRUE(below(handler->taxiPoint->object(), *car));
    ASSERT_TRUE(handler->camanim.alive());
    EXPECT_FALSE(handler->camanim->activeSelf()) << "off while driving";
    EXPECT_NE(handler->camanim->getComponent<engine::Camera>(), nullptr);
    // The animator is looked for on the shot camera's own object, not below it as for riders.
    const auto* shot = handler->camanim->getComponent<engine::Animator>();
    ASSERT_NE(shot, nullptr);
    bool plays = false;
    for (auto& s : shot->states) plays = plays || s.name == "playerPickupCam";
    EXPECT_TRUE(plays);
    ASSERT_TRUE(handler->maincamera.alive());
    EXPECT_NE(handler->maincamera->getComponent<engine::Camera>(), nullptr);
  }
}

// Every garage car carries its sounds, each with a clip that is shipped; a contact is felt as one
// pulse by what it was: a short one for a hit, a long one for a crash, none for a light graze.
TEST_P(ShippedLevel, EveryCarCarriesItsSoundsAndFeelsAHitAndACrash) {
  for (auto& car : game::Levelloading::instance->Players) {
    SCOPED_TRACE(car->path());
    const auto* audio = car->getComponent<engine::CarAudio>();
    ASSERT_NE(audio, nullptr);
    for (const auto* ref : {&audio->engineSound, &audio->squealSound, &audio->bumpSound,
                            &audio->crashSound, &audio->hornSound}) {
      ASSERT_TRUE(ref->alive());
      const auto* source = (*ref)->getComponent<engine::AudioSource>();
      ASSERT_NE(source, nullptr) << (*ref)->path();
      EXPECT_TRUE(below(**ref, *car));
      EXPECT_TRUE(std::filesystem::exists(sourceDir() / "assets" / source->clip)) << source->clip;
    }
    EXPECT_TRUE(audio->engineSound->getComponent<engine::AudioSource>()->loop);
  }
  const auto& taxi = game::Levelloading::instance->Players[1];  // the saved "player"
  auto* handler = taxi->getComponent<game::PlayerCollision>();
  const float crash = taxi->getComponent<engine::CarAudio>()->crashImpulse;
  const struct {
    const char* tag;
    float impulse;
    int ms;  // 0: no pulse
  } contacts[] = {
      {"Fail", 200.f, game::PlayerCollision::kHitPulseMs},
      {"", 200.f, 0},
      {"", crash, game::PlayerCollision::kCrashPulseMs},
      {"Fail", crash * 2, game::PlayerCollision::kCrashPulseMs},
  };
  for (const auto& c : contacts) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.impulse));
    const std::size_t before = w.platform.vibrations().size();
    engine::Contact contact;
    contact.otherTag = c.tag;
    contact.impulse = c.impulse;
    handler->onContact(contact);
    ASSERT_EQ(w.platform.vibrations().size(), before + (c.ms ? 1 : 0));
    if (c.ms) {
      EXPECT_EQ(w.platform.vibrations().back().ms, c.ms);
    }
  }
}

// The name generator makes a failure readable by level, ending in "/Level2" for parameter 2.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(shippedLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
