// The physics world: kinematic stop and release, trigger entries and new contacts delivered once,
// to both objects, with the other's tag and in a stable order; switched-off colliders; frozen
// time; colliders from a scene file; queries; static colliders following their transforms, and
// walking ones meeting rays, sweeps and bodies where their shapes are; a car on wheels scraping
// past posts, one hit a post, and the contact hold that makes a brief parting no new contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/Describe.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/CarPhysics.h"
#include "physics_support.h"

namespace {

using engine::Collider;
using engine::RigidBody;
using engine::SceneObject;
using phystest::PhysicsRig;
using phystest::PhysicsTest;
using phystest::Touches;
using Lines = std::vector<std::string>;

const Lines& journal() { return Touches::journal(); }

TEST_F(PhysicsTest, KinematicStopsABodyWhereItIsAndReleasingItLetsItFallAgain) {
  box("Ground", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
  auto& ball = this->ball("Ball", {0.f, 10.f, 0.f}, 0.5f, 1.f);
  engine.playScene();
  auto& body = *ball.getComponent<RigidBody>();

  frames(30);
  const float y = ball.transform().position().y;
  EXPECT_LT(y, 9.f);
  EXPECT_LT(body.velocity().y, -3.f);

  body.setKinematic(true);
  EXPECT_EQ(body.velocity(), glm::vec3(0.f)) << "stopped at once, in the call";
  frames(30);
  EXPECT_FLOAT_EQ(ball.transform().position().y, y) << "physics no longer moves it";

  // Its transform still moves it: a ray finds it at the new place.
  ball.transform().setLocalPosition(ball.transform().localPosition() * glm::vec3(0, 1, 1) +
                                    glm::vec3(5, 0, 0));
  frames(1);
  auto hit = world.raycast({5.f, 20.f, 0.f}, {5.f, -20.f, 0.f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->object(), &ball);
  EXPECT_NEAR(hit->point.y, y + 0.5f, 0.01f);

  body.setKinematic(false);
  EXPECT_EQ(body.velocity(), glm::vec3(0.f)) << "handed back at rest";
  frames(20);
  EXPECT_LT(ball.transform().position().y, y - 0.5f);
  EXPECT_LT(body.velocity().y, -1.f);
  EXPECT_NEAR(ball.transform().position().x, 5.f, 1e-3f);
  frames(180);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "and lands on the ground";
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformMovesTheBody) {
  auto& ball = this->ball("Ball", {0.f, 0.f, 0.f}, 0.5f, 1.f);
  ball.getComponent<RigidBody>()->useGravity = false;
  engine.playScene();
  frames(1);
  ball.getComponent<RigidBody>()->setVelocity({1.f, 0.f, 0.f});
  ball.transform().setLocalPosition({0.f, 0.f, 10.f});
  frames(60);
  EXPECT_NEAR(ball.transform().position().z, 10.f, 1e-3f);
  EXPECT_NEAR(ball.transform().position().x, 1.f, 0.02f) << "keeping its velocity";
}

TEST_F(PhysicsTest, ATriggerEntryReachesBothObjectsOncePerEntry) {
  auto& zone = box("Zone", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, "Pick", 0.f, true);
  auto& car = box("Car", {-5.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
  zone.addComponent<Touches>();
  car.addComponent<Touches>();
  auto& body = *car.getComponent<RigidBody>();
  body.useGravity = false;
  engine.playScene();
  frames(1);

  body.setVelocity({6.f, 0.f, 0.f});
  frames(60);  // 6 m: well inside
  const Lines once{"Zone entered Car [Player]", "Car entered Zone [Pick]"};
  EXPECT_EQ(journal(), once);

  // Stopped inside the volume and released again: still the same entry.
  body.setKinematic(true);
  frames(10);
  body.setKinematic(false);
  frames(10);
  EXPECT_EQ(journal(), once);

  body.setVelocity({6.f, 0.f, 0.f});
  frames(60);  // out on the far side
  EXPECT_EQ(journal(), once);
  body.setVelocity({-6.f, 0.f, 0.f});
  frames(60);  // and back in
  EXPECT_EQ(journal(), (Lines{"Zone entered Car [Player]", "Car entered Zone [Pick]",
                              "Zone entered Car [Player]", "Car entered Zone [Pick]"}));
}

// A trigger placed by the scene notices bodies and the triggers they carry; with few of them in
// the world it looks at each, with many it has Bullet walk the broadphase. Either way a ball that
// falls into the zone and falls asleep there stays in it, told once, also when it is woken inside,
// and a car's sensor passing through enters it once.
TEST_F(PhysicsTest, APlacedTriggerKeepsASleepingBallAndNoticesACarriedSensor) {
  for (int others : {0, 40}) {
    SCOPED_TRACE(others ? "many bodies in the world" : "few bodies in the world");
    engine.openScene("Test");
    Touches::journal().clear();
    box("Ground", {0.f, -0.5f, 0.f}, {60.f, 1.f, 60.f});
    auto& zone = box("Zone", {0.f, 1.f, 0.f}, {4.f, 2.f, 4.f}, "Pick", 0.f, true);
    zone.addComponent<Touches>();
    auto& ball = this->ball("Ball", {0.f, 3.f, 0.f}, 0.5f, 1.f);
    auto& car = box("Car", {-10.f, 0.5f, 8.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
    car.getComponent<RigidBody>()->useGravity = false;
    auto& sensor = engine.createObject("Sensor", &car);
    sensor.transform().setLocalPosition({0.f, 0.f, -8.f});  // beside the car, over the zone
    sensor.addComponent<Collider>().trigger = true;
    for (int i = 0; i < others; ++i)
      this->ball("Pebble" + std::to_string(i), {-20.f + i, 0.2f, 20.f}, 0.2f, 1.f);
    engine.playScene();
    frames(300);  // the ball lands in the zone and falls asleep there
    ASSERT_EQ(world.stats().awake, 0);
    ball.getComponent<RigidBody>()->setVelocity({0.5f, 0.f, 0.f});
    frames(60);
    EXPECT_EQ(journal(), Lines{"Zone entered Ball []"});
    car.getComponent<RigidBody>()->setVelocity({10.f, 0.f, 0.f});
    frames(120);  // 20 m: the sensor through the zone and out
    EXPECT_EQ(journal(), (Lines{"Zone entered Ball []", "Zone entered Sensor []"}));
  }
}

TEST_F(PhysicsTest, ATriggerCarriedByABodyNoticesTheStaticsItPasses) {
  auto& post = box("Post", {5.f, 0.f, 0.f}, {0.5f, 2.f, 0.5f}, "Fail");
  auto& car = box("Car", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
  auto& sensor = engine.createObject("Sensor", &car);
  sensor.transform().setLocalPosition({0.f, 0.f, 2.f});  // beside the car: it never hits the post
  sensor.addComponent<Collider>().trigger = true;
  post.addComponent<Touches>();
  car.addComponent<Touches>();
  car.getComponent<RigidBody>()->useGravity = false;
  post.transform().setLocalPosition({5.f, 0.f, 2.f});
  engine.playScene();
  frames(1);
  car.getComponent<RigidBody>()->setVelocity({6.f, 0.f, 0.f});
  frames(60);
  // The car's script hears through its body; the post hears of the sensor's object.
  EXPECT_EQ(journal(), (Lines{"Post entered Sensor []", "Car entered Post [Fail]"}));
}

TEST_F(PhysicsTest, ANewContactReachesBothObjectsOnceAsTheObjectHit) {
  auto& wall = box("Wall", {3.f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "Fail");
  wall.addComponent<Touches>();
  // The car's handler and body on the car, its collider on a child, as the car files have it.
  auto& car = engine.createObject("Car");
  car.tag = "Player";
  car.transform().setLocalPosition({-2.f, 0.f, 0.f});
  auto& body = car.addComponent<RigidBody>();
  body.useGravity = false;
  auto& carTouches = car.addComponent<Touches>();
  auto& shell = engine.createObject("Shell", &car);
  shell.addComponent<Collider>();
  engine.playScene();
  frames(1);

  body.setVelocity({5.f, 0.f, 0.f});
  frames(60);
  // The wall was made first, so its handler hears first; the wall hears of the car, not of the
  // child that carries the car's collider.
  ASSERT_EQ(journal(), (Lines{"Wall hit Car [Player]", "Car hit Wall [Fail]"}));
  const engine::Contact& c = carTouches.last;
  EXPECT_EQ(c.collider.get(), shell.getComponent<Collider>());
  EXPECT_EQ(c.otherCollider.get(), wall.getComponent<Collider>());
  EXPECT_LT(c.normal.x, -0.9f) << "from the wall towards the car";
  EXPECT_GT(c.impulse, 0.f);
  EXPECT_NEAR(c.point.x, 2.5f, 0.1f);
  EXPECT_NEAR(wall.getComponent<Touches>()->last.normal.x, 0.9f, 0.11f);

  // Pressed against the wall for a second: still one contact.
  for (int i = 0; i < 60; ++i) {
    body.addForce({20.f, 0.f, 0.f});
    frames(1);
  }
  EXPECT_EQ(journal().size(), 2u);
}

TEST(PhysicsSwitchedOff, ASwitchedOffColliderMakesNoContactsAndNoEntries) {
  struct Case {
    const char* what;
    bool trigger;
    std::function<void(SceneObject& obstacle, SceneObject& car)> off;
  };
  const Case cases[] = {
      {"obstacle's collider disabled", false,
       [](SceneObject& o, SceneObject&) { o.getComponent<Collider>()->setEnabled(false); }},
      {"obstacle switched off", false, [](SceneObject& o, SceneObject&) { o.setActive(false); }},
      {"car's collider disabled", false,
       [](SceneObject&, SceneObject& car) { car.getComponent<Collider>()->setEnabled(false); }},
      {"trigger's collider disabled", true,
       [](SceneObject& o, SceneObject&) { o.getComponent<Collider>()->setEnabled(false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PhysicsRig rig;
    auto& obstacle = rig.box("Obstacle", {3.f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "Fail", 0.f, k.trigger);
    auto& car = rig.box("Car", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
    obstacle.addComponent<Touches>();
    car.addComponent<Touches>();
    auto& body = *car.getComponent<RigidBody>();
    body.useGravity = false;
    rig.engine.playScene();
    rig.frames(1);
    k.off(obstacle, car);
    body.setVelocity({5.f, 0.f, 0.f});
    rig.frames(90);
    EXPECT_EQ(journal(), Lines{});
    EXPECT_GT(car.transform().position().x, 5.f) << "it went straight through";
  }
}

TEST_F(PhysicsTest, AHandlerThatSwitchesItsColliderOffEndsItsContacts) {
  // The taxi that hits a pedestrian switches its own collider off and makes no further contacts.
  auto& person = box("Person", {3.f, 0.f, 0.f}, {1.f, 2.f, 4.f}, "Civilian", 80.f);
  auto& wall = box("Wall", {8.f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "Fail");
  auto& car = box("Car", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1000.f);
  person.getComponent<RigidBody>()->kinematic = true;
  auto& body = *car.getComponent<RigidBody>();
  body.useGravity = false;
  car.addComponent<Touches>().switchOffOnHit = true;
  wall.addComponent<Touches>();
  engine.playScene();
  frames(1);
  body.setVelocity({6.f, 0.f, 0.f});
  frames(60);
  EXPECT_EQ(journal(), Lines{"Car hit Person [Civilian]"});
  body.setVelocity({6.f, 0.f, 0.f});
  frames(120);
  EXPECT_EQ(journal(), Lines{"Car hit Person [Civilian]"});
  EXPECT_GT(car.transform().position().x, 9.f) << "through the person and the wall";
}

TEST_F(PhysicsTest, EntriesOfOneStepArriveInTheOrderOfTheObjectsIds) {
  // Three volumes on the same spot, entered in the same step; the first handler fails.
  auto& car = box("Car", {-3.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
  car.addComponent<Touches>().fail = true;
  for (const char* name : {"C", "B", "A"})
    box(name, {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, name, 0.f, true).addComponent<Touches>();
  car.getComponent<RigidBody>()->useGravity = false;
  engine.playScene();
  frames(1);
  car.getComponent<RigidBody>()->setVelocity({6.f, 0.f, 0.f});
  frames(60);
  EXPECT_EQ(journal(),
            (Lines{"Car entered C [C]", "C entered Car [Player]", "Car entered B [B]",
                   "B entered Car [Player]", "Car entered A [A]", "A entered Car [Player]"}));
  const auto errs = errors();
  ASSERT_EQ(errs.size(), 3u) << "a failing handler is logged and the others still hear";
  EXPECT_NE(errs[0].find("[script] Touches.onTriggerEntry on 'Car': handler failed"),
            std::string::npos);
}

TEST_F(PhysicsTest, NothingMovesWhileTheTimeScaleIsZero) {
  auto& ball = this->ball("Ball", {0.f, 10.f, 0.f}, 0.5f, 1.f);
  engine.playScene();
  frames(10);
  const glm::vec3 at = ball.transform().position();
  const auto steps = world.stats().steps;
  engine.setTimeScale(0.f);
  frames(30);
  EXPECT_EQ(ball.transform().position(), at);
  EXPECT_EQ(world.stats().steps, steps);
  engine.setTimeScale(1.f);
  frames(10);
  EXPECT_LT(ball.transform().position().y, at.y);
}

TEST_F(PhysicsTest, CollidersComeFromTheSceneFileAndEachSceneHasItsOwnWorld) {
  const char* text = R"({"scene": "Yard", "objects": [
    {"name": "Ground", "components": [{"type": "Collider", "fields": {"shape": "mesh",
      "vertices": [[-10, 0, -10], [10, 0, -10], [10, 0, 10], [-10, 0, 10]],
      "indices": [0, 2, 1, 0, 3, 2]}}]},
    {"name": "Block", "transform": {"position": [6, 1, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Collider", "fields": {"shape": "mesh"}}]},
    {"name": "Pill", "transform": {"position": [0, 5, 0]},
     "components": [{"type": "RigidBody", "fields": {"mass": 70, "drag": 0.1}},
                    {"type": "Collider", "fields": {"shape": "capsule", "radius": 0.3,
                                                    "height": 1.8}}]}]})";
  engine.replaceScene(engine::parseScene(nlohmann::json::parse(text), "mem/yard.json"));
  frames(240);
  auto* pill = engine.find("Pill");
  ASSERT_NE(pill, nullptr);
  EXPECT_NEAR(pill->transform().position().y, 0.9f, 0.05f) << "standing on the triangle mesh";
  // The built-in box mesh, scaled with its object: its top is at 2.
  auto hit = world.raycast({6.f, 10.f, 0.f}, {6.f, -10.f, 0.f});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 2.f, 0.01f);
  EXPECT_EQ(world.stats().statics, 2);
  EXPECT_EQ(world.stats().bodies, 1);

  engine.openScene("Empty");
  frames(1);
  EXPECT_EQ(world.stats().statics, 0);
  EXPECT_EQ(world.stats().bodies, 0);
  EXPECT_FALSE(world.raycast({6.f, 10.f, 0.f}, {6.f, -10.f, 0.f}));
}

// The Bullet world of a scene is made when first needed: a query before any step sees the new
// scene, and a gravity set while there is no world holds in the one made.
TEST_F(PhysicsTest, AFreshScenesWorldIsMadeByItsFirstQueryOrStep) {
  const char* text = R"({"scene": "Yard", "objects": [
    {"name": "Block", "transform": {"position": [6, 1, 0], "scale": [2, 2, 2]},
     "components": [{"type": "Collider", "fields": {"shape": "mesh"}}]},
    {"name": "Ball", "transform": {"position": [0, 5, 0]},
     "components": [{"type": "RigidBody", "fields": {"mass": 1}},
                    {"type": "Collider", "fields": {"shape": "sphere", "radius": 0.5}}]}]})";
  engine.replaceScene(engine::parseScene(nlohmann::json::parse(text), "mem/yard.json"));
  world.setGravity({0.f, 9.81f, 0.f});  // between the scene change and the world's making
  auto hit = world.raycast({6.f, 10.f, 0.f}, {6.f, -10.f, 0.f});
  ASSERT_TRUE(hit) << "no step yet";
  EXPECT_NEAR(hit->point.y, 2.f, 0.01f);
  EXPECT_EQ(world.stats().statics, 1);
  EXPECT_EQ(world.stats().bodies, 1);
  frames(30);
  EXPECT_GT(engine.find("Ball")->transform().position().y, 5.5f) << "falls up";

  engine.replaceScene(engine::parseScene(nlohmann::json::parse(text), "mem/yard.json"));
  frames(30);
  EXPECT_GT(engine.find("Ball")->transform().position().y, 5.5f) << "the next scene's world too";
  EXPECT_EQ(world.stats().statics, 1);
}

TEST_F(PhysicsTest, QueriesSkipTriggersAndStaticOnlyQueriesSkipBodies) {
  box("Wall", {10.f, 0.f, 0.f}, {1.f, 4.f, 4.f});
  box("Zone", {4.f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "", 0.f, true);
  auto& crate = box("Crate", {7.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "", 1.f);
  crate.getComponent<RigidBody>()->setKinematic(true);
  engine.playScene();

  auto any = world.raycast({0.f, 0.f, 0.f}, {20.f, 0.f, 0.f});
  ASSERT_TRUE(any);
  EXPECT_EQ(&any->collider->object(), &crate);
  EXPECT_NEAR(any->distance, 6.5f, 0.01f);

  auto wall =
      world.sphereCast({0.f, 0.f, 0.f}, {20.f, 0.f, 0.f}, 0.5f, engine::QueryScope::staticOnly);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->collider->object().name, "Wall");
  EXPECT_NEAR(wall->distance, 9.f, 0.05f) << "the sphere's centre stops a radius short";
  EXPECT_NEAR(wall->normal.x, -1.f, 1e-3f);
}

// A sleeping body is not written back, but a move of any transform of its chain still reaches
// Bullet: the crate is where the scene puts it, for a ray as much as for its own transform.
TEST_F(PhysicsTest, ASleepingBodyFollowsAMoveOfAnyTransformOfItsChain) {
  struct Case {
    const char* what;
    int moved;  // 0: the crate's own transform, 1: its parent's, 2: its grandparent's
  };
  for (const Case& c :
       {Case{"its own", 0}, Case{"its parent's", 1}, Case{"its grandparent's", 2}}) {
    SCOPED_TRACE(c.what);
    engine.openScene("Test");
    box("Ground", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f});
    auto& grand = engine.createObject("Grand");
    auto& parent = engine.createObject("Parent", &grand);
    auto& crate = engine.createObject("Crate", &parent);
    crate.transform().setLocalPosition({0.f, 0.5f, 0.f});
    crate.addComponent<RigidBody>().mass = 5.f;
    crate.addComponent<Collider>();
    engine.playScene();
    frames(240);
    ASSERT_EQ(world.stats().awake, 0);

    SceneObject* chain[] = {&crate, &parent, &grand};
    auto& t = chain[c.moved]->transform();
    t.setLocalPosition(t.localPosition() + glm::vec3(5.f, 0.f, 0.f));
    frames(1);
    auto hit = world.raycast({5.f, 10.f, 0.f}, {5.f, -10.f, 0.f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->object(), &crate);
    EXPECT_NEAR(hit->point.y, 1.f, 0.02f);
  }
}

// A resting crate falls asleep and keeps its touch of the ground (Bullet no longer refreshes a
// sleeping pair's points, and the world reuses what they gave); when a ball hits it and wakes it,
// only the new touch is told, not the one it had all along.
TEST_F(PhysicsTest, ASleepingCrateWokenByAHitTellsOnlyTheNewTouch) {
  box("Ground", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
  auto& crate = box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, "", 5.f);
  crate.addComponent<Touches>();
  auto& ballObject = ball("Ball", {0.f, 3.f, 0.f}, 0.3f, 1.f);
  ballObject.addComponent<Touches>();
  auto& ballBody = *ballObject.getComponent<RigidBody>();
  ballBody.useGravity = false;
  engine.playScene();
  frames(240);  // four seconds at rest: Bullet puts a body to sleep after two
  ASSERT_EQ(world.stats().awake, 0);
  EXPECT_EQ(journal(), (Lines{"Crate hit Ground []"}));

  ballBody.setVelocity({0.f, -5.f, 0.f});
  frames(60);
  EXPECT_EQ(journal(), (Lines{"Crate hit Ground []", "Crate hit Ball []", "Ball hit Crate []"}));
}

// Many crates asleep on the ground, each with its touch of it kept from step to step. Lifting
// every other one ends its touch and landing begins it again, told once more; the others, woken
// where they lie (so their touches are looked up afresh while the lifted ones' leave), say
// nothing. Enough crates that their touches share the table's runs, so a touch that ends must
// not lose one that stays.
TEST_F(PhysicsTest, TouchesThatEndAndBeginAgainAreToldAgainAndTheRestStaySilent) {
  box("Ground", {0.f, -0.5f, 0.f}, {100.f, 1.f, 100.f});
  std::vector<SceneObject*> crates;
  for (int i = 0; i < 150; ++i) {
    auto& c = box("Crate" + std::to_string(i), {(i % 15) * 2.f - 15.f, 0.5f, (i / 15) * 2.f - 10.f},
                  {1.f, 1.f, 1.f}, "", 5.f);
    c.addComponent<Touches>();
    crates.push_back(&c);
  }
  engine.playScene();
  frames(240);
  ASSERT_EQ(world.stats().awake, 0);
  ASSERT_EQ(journal().size(), crates.size());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Touches::journal().clear();
    Lines expected;
    for (size_t i = 0; i < crates.size(); ++i) {
      SceneObject& c = *crates[i];
      auto& body = *c.getComponent<RigidBody>();
      if (i % 2 != static_cast<size_t>(round)) {
        body.setVelocity({0.f, 0.f, 0.f});  // awake, still resting
        continue;
      }
      body.teleport(c.transform().position() + glm::vec3(0.f, 1.f, 0.f), c.transform().rotation());
      expected.push_back(c.name + " hit Ground []");
    }
    frames(240);
    ASSERT_EQ(world.stats().awake, 0);
    Lines told = journal();
    std::sort(told.begin(), told.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
  }
}

// The world re-places a static only when a change count in its chain moved since it looked, and
// looks at no static in a frame in which no watched transform changed: each way a static's world
// pose can change without its own transform being set has to be seen, and a change undone within
// the frame, or one of a former parent, must leave it where it is.
// Takes its object out of the scene to the top level, as a long-lived service does.
class Keeper : public engine::Script {
  TAXI_COMPONENT(Keeper)

 public:
  void keep() { keepAcrossScenes(); }
};
TAXI_DESCRIBE(Keeper) {}

TEST_F(PhysicsTest, AStaticColliderFollowsEveryChangeOfItsChainAndNothingElse) {
  using engine::Transform;
  struct Case {
    const char* what;
    std::function<void(SceneObject& grand, SceneObject& parent, SceneObject& post)> change;
    float face;  // where the ray meets the post afterwards (it starts at the post's face, 2.5)
  };
  const Case cases[] = {
      {"moved itself",
       [](SceneObject&, SceneObject&, SceneObject& o) {
         o.transform().setLocalPosition({2, 0, 0});
       },
       4.5f},
      {"its parent moved",
       [](SceneObject&, SceneObject& p, SceneObject&) {
         p.transform().setLocalPosition({5, 0, 0});
       },
       4.5f},
      {"its grandparent moved",
       [](SceneObject& g, SceneObject&, SceneObject&) {
         g.transform().setLocalPosition({2, 0, 0});
       },
       4.5f},
      {"its grandparent turned half round",
       [](SceneObject& g, SceneObject&, SceneObject&) {
         g.transform().setLocalRotation(Transform::fromEuler({0, 180, 0}));
       },
       -3.5f},
      {"its parent moved and put back within the frame",
       [](SceneObject&, SceneObject& p, SceneObject&) {
         p.transform().setLocalPosition({5, 0, 0});
         p.transform().setLocalPosition({3, 0, 0});
       },
       2.5f},
      {"taken to the top, then its old parent moved",
       [](SceneObject&, SceneObject& p, SceneObject& o) {
         o.addComponent<Keeper>().keep();
         p.transform().setLocalPosition({5, 0, 0});
       },
       2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.openScene("Test");
    auto& grand = engine.createObject("Grand");
    auto& parent = engine.createObject("Parent", &grand);
    parent.transform().setLocalPosition({3, 0, 0});
    auto& post = engine.createObject("Post", &parent);
    post.addComponent<Collider>().size = {1.f, 4.f, 4.f};
    // A body falling by: its write-back every step is no change of any static's.
    ball("Ball", {0.f, 5.f, 10.f}, 0.5f, 1.f);
    engine.playScene();
    frames(2);
    c.change(grand, parent, post);
    frames(2);
    auto hit = world.raycast({-10.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, engine::QueryScope::staticOnly);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, c.face, 1e-3f);
  }
}

// A static that moves every frame (a walking pedestrian) keeps a broadphase box padded beyond its
// shape, moved only when the shape leaves it. Rays and sweeps meet the shape itself, where it is
// now, and nothing in the pad around it: after a step out of the pad, small steps inside it, a
// walk along its side, a jump, a quarter turn on the spot and a slow turn back, its corners too.
// With one Bullet step a frame the first step comes before the broadphase has filed the box among
// its still ones.
TEST_F(PhysicsTest, AWalkingStaticMeetsRaysAndSweepsWhereItsShapeIsNotWhereItsBoxIs) {
  struct Leg {
    const char* what;
    int frames;
    glm::vec3 step;  // added to its position in each of those frames
    float turnStep;  // degrees about the vertical added in each of those frames
    glm::vec2 half;  // the shape's half extents along x and z afterwards
  };
  const Leg legs[] = {
      {"a step out of the pad", 1, {0.8f, 0.f, 0.f}, 0.f, {0.5f, 1.5f}},
      {"small steps inside the pad", 10, {0.02f, 0.f, 0.f}, 0.f, {0.5f, 1.5f}},
      {"along its side", 20, {0.f, 0.f, 0.03f}, 0.f, {0.5f, 1.5f}},
      {"a jump", 1, {24.f, 0.f, -10.f}, 0.f, {0.5f, 1.5f}},
      {"a quarter turn on the spot", 1, {0.f, 0.f, 0.f}, 90.f, {1.5f, 0.5f}},
      {"a slow turn back", 9, {0.f, 0.f, 0.f}, -10.f, {0.5f, 1.5f}},
  };
  for (int substeps : {1, 2}) {
    SCOPED_TRACE(substeps == 1 ? "one Bullet step a frame" : "two Bullet steps a frame");
    engine.openScene("Test");
    world.setSubsteps(substeps);
    auto& people = engine.createObject("People");
    auto& walker = engine.createObject("Walker", &people);
    walker.addComponent<Collider>().size = {1.f, 2.f, 3.f};
    engine.playScene();
    frames(1);
    glm::vec3 at{0.f};
    float heading = 0.f;
    for (const Leg& leg : legs) {
      SCOPED_TRACE(leg.what);
      for (int i = 0; i < leg.frames; ++i) {
        at += leg.step;
        heading += leg.turnStep;
        walker.transform().setLocalPosition(at);
        walker.transform().setLocalRotation(engine::Transform::fromEuler({0.f, heading, 0.f}));
        frames(1);
      }
      const auto scope = engine::QueryScope::staticOnly;
      const glm::vec3 from = at - glm::vec3(10.f, 0.f, 0.f), to = at + glm::vec3(10.f, 0.f, 0.f);
      auto ray = world.raycast(from, to, scope);
      ASSERT_TRUE(ray);
      EXPECT_NEAR(ray->point.x, at.x - leg.half.x, 1e-3f);
      auto sweep = world.sphereCast(from, to, 0.2f, scope);
      ASSERT_TRUE(sweep);
      EXPECT_NEAR(sweep->distance, 10.f - leg.half.x - 0.2f, 0.01f);
      // Past its side, inside the pad: nothing there.
      const glm::vec3 side{0.f, 0.f, leg.half.y + 0.3f};
      EXPECT_FALSE(world.raycast(from + side, to + side, scope));
      EXPECT_FALSE(world.sphereCast(from + side * 1.2f, to + side * 1.2f, 0.2f, scope));
      // Over it, the shape's top.
      auto down =
          world.raycast(at + glm::vec3(0.f, 5.f, 0.f), at - glm::vec3(0.f, 5.f, 0.f), scope);
      ASSERT_TRUE(down);
      EXPECT_NEAR(down->point.y, 1.f, 1e-3f);
      // And near its corner, which after a turn lies where its box had no room before.
      const glm::vec3 corner = at + glm::vec3(leg.half.x - 0.1f, 0.f, leg.half.y - 0.1f);
      auto onCorner = world.raycast(corner + glm::vec3(0.f, 5.f, 0.f),
                                    corner - glm::vec3(0.f, 5.f, 0.f), scope);
      ASSERT_TRUE(onCorner);
      EXPECT_NEAR(onCorner->point.y, 1.f, 1e-3f);
    }
  }
}

// A walking static against a body in its way that never moves its own broadphase box (awake and
// still): the walker's box finds it. A wall walks into a crate, pushes it and is told once, walks
// off and comes back and is told again; a trigger zone walking the same way enters the crate,
// leaves it and enters it again.
TEST_F(PhysicsTest, AWalkingStaticMeetsTheBodyInItsWayEachTimeItComes) {
  struct Case {
    const char* what;
    bool trigger;
    Lines told;  // each time it comes
  };
  const Case cases[] = {
      {"a wall", false, {"Walker hit Crate []", "Crate hit Walker []"}},
      {"a trigger zone", true, {"Walker entered Crate []", "Crate entered Walker []"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.openScene("Test");
    box("Ground", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
    auto& walker = box("Walker", {-2.5f, 1.f, 0.f}, {1.f, 2.f, 1.f}, "", 0.f, c.trigger);
    auto& crate = box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, "", 1.f);
    walker.addComponent<phystest::Touches>();
    crate.addComponent<phystest::Touches>();
    engine.playScene();
    frames(10);
    Touches::journal().clear();  // the crate's landing
    auto walk = [&](int n, float step) {
      for (int i = 0; i < n; ++i) {
        walker.transform().setLocalPosition(walker.transform().localPosition() +
                                            glm::vec3(step, 0.f, 0.f));
        frames(1);
      }
    };
    // What the two were told of each other (the crate also lands on the ground again).
    auto told = [] {
      Lines out;
      for (const std::string& l : journal())
        if (l.find("Walker") != std::string::npos) out.push_back(l);
      return out;
    };
    walk(36, 0.05f);  // its face from 1.5 m short of the crate's to 0.3 m into it
    EXPECT_EQ(told(), c.told);
    if (c.trigger)
      EXPECT_NEAR(crate.transform().position().x, 0.f, 1e-3f);
    else
      EXPECT_GT(crate.transform().position().x, 0.2f) << "pushed out of the way";
    walk(36, -0.05f);  // back where it started
    walk(48, 0.05f);   // and on, 0.9 m further than before
    Lines twice = c.told;
    twice.insert(twice.end(), c.told.begin(), c.told.end());
    EXPECT_EQ(told(), twice);
  }
}

// A car of the game's size on four raycast wheels (rear-driven, the front ones steered), driven
// at a steady speed and steering angle by a rule of its own before each step.
class DrivenCar : public engine::StepListener {
 public:
  DrivenCar(PhysicsRig& rig, glm::vec3 at) : object(rig.engine.createObject("Car")) {
    object.tag = "Player";
    object.transform().setLocalPosition(at);
    body = &object.addComponent<RigidBody>();
    body->mass = 1200.f;
    body->angularDrag = 0.5f;
    auto& shell = object.addComponent<Collider>();
    shell.size = {1.8f, 1.4f, 4.2f};
    shell.center = {0.f, 1.05f, 0.f};
    object.addComponent<Touches>();
    engine::CarPhysics::Setup setup;
    setup.wheelRadius = 0.34f;
    setup.grip = 2.6f;
    for (int w = 0; w < 4; ++w)
      setup.wheels.push_back({{w % 2 ? 0.8f : -0.8f, 0.f, w < 2 ? 1.35f : -1.35f}, w < 2, w >= 2});
    physics = std::make_unique<engine::CarPhysics>(*body, setup);
    rig.world.addListener(*body, *this);
  }
  // Sets off at `kmh` along the way it faces (+Z), steering `steer` degrees to the right once
  // it is past z = 0.
  void go(float kmh_, float steer_) {
    kmh = kmh_;
    steer = steer_;
    body->setVelocity(object.transform().forward() * (kmh / 3.6f));
  }
  void beforeStep(double) override {
    const float v = physics->forwardSpeed() * 3.6f;
    const bool turning = object.transform().position().z > 0.f;
    physics->drive(v < kmh ? 1500.f : 0.f, v > kmh + 1.f ? 300.f : 0.f,
                   turning ? glm::radians(steer) : 0.f);
  }
  SceneObject& object;
  RigidBody* body;
  std::unique_ptr<engine::CarPhysics> physics;
  float kmh = 0.f, steer = 0.f;
};

// A right turn that begins at z = 0 with the steering `steer` degrees to the right runs round a
// centre a wheelbase over the steering's tangent to the right: a post `degrees` round it, standing
// `overlap` inside the car's inner side, is a lamp post on the kerb's corner of a turn cut close.
glm::vec3 cornerPost(float steer, float overlap, float degrees) {
  const float centre = 2.7f / std::tan(glm::radians(steer));
  const float inner = centre - 0.9f + overlap, round = glm::radians(degrees);
  return {centre - inner * std::cos(round), 2.7f, inner * std::sin(round)};
}

Lines carHits() {
  Lines out;
  for (const std::string& l : journal())
    if (l.rfind("Car hit ", 0) == 0) out.push_back(l);
  return out;
}

// Cutting a right turn at speed, the car's inner side scrapes a lamp post on the corner and drives
// on: Bullet loses the pair's last point and finds a new one every few steps of the scrape (two to
// ten times in these), which is still one hit.
TEST(PhysicsScrape, ScrapingPastAPostIsOneHitAtEachSpeedAndAngle) {
  struct Case {
    float kmh, steer;  // degrees to the right
    float overlap;     // m
  };
  const Case cases[] = {
      {22.f, 18.f, 0.08f}, {25.f, 18.f, 0.05f}, {30.f, 16.f, 0.08f},
      {30.f, 18.f, 0.15f}, {35.f, 14.f, 0.08f}, {40.f, 16.f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.kmh << " km/h, " << c.steer << " degrees, " << c.overlap << " m");
    PhysicsRig rig;
    rig.box("Ground", {0.f, -0.5f, 0.f}, {200.f, 1.f, 200.f});
    DrivenCar car(rig, {0.f, 0.6f, -10.f});
    const glm::vec3 post = cornerPost(c.steer, c.overlap, 35.f);
    rig.box("Post", post, {0.22f, 5.f, 0.22f}, "Fail");
    rig.engine.playScene();
    rig.frames(30);
    car.go(c.kmh, c.steer);
    rig.frames(240);
    EXPECT_EQ(carHits(), Lines{"Car hit Post [Fail]"});
    const glm::vec3 at = car.object.transform().position();
    EXPECT_GT(glm::length(glm::vec2(at.x - post.x, at.z - post.z)), 5.f) << "it drove on";
    rig.world.removeListener(car);
  }
}

// The same turn with a second post further round, which the car scrapes a fifth of a second after
// it left the first: each post is a hit of its own, once.
TEST(PhysicsScrape, ScrapingTwoPostsInTurnIsTwoHits) {
  PhysicsRig rig;
  rig.box("Ground", {0.f, -0.5f, 0.f}, {200.f, 1.f, 200.f});
  DrivenCar car(rig, {0.f, 0.6f, -10.f});
  rig.box("PostA", cornerPost(16.f, 0.08f, 35.f), {0.22f, 5.f, 0.22f}, "Fail");
  rig.box("PostB", {4.f, 2.7f, 7.6f}, {0.22f, 5.f, 0.22f}, "Fail");
  rig.engine.playScene();
  rig.frames(30);
  car.go(30.f, 16.f);
  rig.frames(240);
  EXPECT_EQ(carHits(), (Lines{"Car hit PostA [Fail]", "Car hit PostB [Fail]"}));
  EXPECT_GT(car.object.transform().position().x, 12.f) << "it drove on";
  rig.world.removeListener(car);
}

// A box pressed against a wall (or just into a zone) backs off and comes back. Parted for less
// than the world's contact hold it is the touch it was; parted longer, or with no hold, it is a new
// one. A zone's entries never wait.
TEST(PhysicsContactHold, APairBackWithinTheHoldIsTheSameTouch) {
  struct Case {
    const char* what;
    double hold;  // < 0: the world's own
    bool trigger;
    int away;  // frames it backs off at 3 m/s, and then as many to come back
    int told;
  };
  const Case cases[] = {
      {"parted for a seventh of a second", -1., false, 4, 1},
      {"struck again after a clear second", -1., false, 30, 2},
      {"no hold", 0., false, 4, 2},
      {"a hold longer than the parting", 1.5, false, 30, 1},
      {"a zone left for a seventh of a second", -1., true, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhysicsRig rig;
    if (c.hold >= 0.) rig.world.setContactHold(c.hold);
    EXPECT_DOUBLE_EQ(rig.world.contactHold(), c.hold >= 0. ? c.hold : 0.3);
    rig.box("Wall", {3.9f, 0.f, 0.f}, {1.f, 4.f, 4.f}, "Fail", 0.f, c.trigger);
    auto& car = rig.box("Car", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Player", 1.f);
    car.addComponent<Touches>();
    auto& body = *car.getComponent<RigidBody>();
    body.useGravity = false;
    rig.engine.playScene();
    rig.frames(1);
    auto move = [&](float v, int frames) {
      for (int i = 0; i < frames; ++i) {
        body.setVelocity({v, 0.f, 0.f});
        rig.frames(1);
      }
    };
    move(3.f, 59);  // its face from 0.5 to the wall's at 3.4 (or 5 cm into the zone)
    EXPECT_EQ(journal().size(), 1u);
    move(-3.f, c.away);
    move(3.f, c.away);
    move(0.f, 60);
    EXPECT_EQ(journal().size(), static_cast<size_t>(c.told)) << testing::PrintToString(journal());
  }
}

}  // namespace
