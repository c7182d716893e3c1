// The first level's lesson on the HUD of the shipped level scene: one hint at a time, each moving
// on when the player has done what it asks (gas, steering as the chosen mode steers, following
// the arrows, stopping in the ring), gone after the ring; and no lesson once a level is passed.
#include "engine/anim/AnimationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleSettings.h"
#include "game/mission/GameManager.h"
#include "game/mission/firstLesson.h"
#include "tests/game/GameWorld.h"

namespace {

using gametest::GameWorld;
using gametest::sourceDir;

const std::string kLesson = "LevelUI/Hud/Lesson";
const std::vector<std::string> kHints = {"Gas",        "SteerButtons", "SteerTilt",
                                         "SteerWheel", "Arrows",       "Ring"};

struct LessonStart {
  int levels, level;  // the saved progress and the level played
  int mode;           // the run's steering mode, as the menu's settings left it
};

// The shipped level scene started with the saved progress, level and steering mode.
class LessonRun {
 public:
  explicit LessonRun(const LessonStart& s) {
    w.engine->addModule(&physics);
    w.engine->addModule(&animation);
    w.engine->setSceneList(engine::loadSceneList(sourceDir() / "scenes/scenes.json"));
    w.save.setInt("Levels", s.levels);
    w.save.setInt("level", s.level);
    w.save.setInt("player", 1);
    engine::VehicleSettings::mobileControllerMode = s.mode;
    w.engine->start("GamePlay");
    w.frames(1);
  }
  ~LessonRun() {
    w.engine->removeModule(&animation);
    w.engine->removeModule(&physics);
    engine::VehicleSettings::mobileControllerMode = 0;
  }

  // The hints that show; none while the lesson's card is off.
  std::vector<std::string> showing() const {
    std::vector<std::string> on;
    if (!w.object(kLesson).activeInHierarchy()) return on;
    for (const auto& h : kHints)
      if (w.object(kLesson + "/" + h).activeSelf()) on.push_back(h);
    return on;
  }
  engine::SceneObject& car() { return *game::GameManager::instance->player; }
  void drive(float throttle, float steer, double seconds) {
    car().require<engine::CarController>().setDriverInput(throttle, steer, 0.f);
    w.runUntil(w.engine->time().time + seconds);
  }
  void putCarAt(glm::vec3 p) {
    car().require<engine::CarController>().setDriverInput(0.f, 0.f, 0.f);
    car().require<engine::RigidBody>().teleport(p, car().transform().rotation());
    w.frames(3);
  }

  GameWorld w;
  engine::PhysicsWorld physics{*w.engine};
  engine::AnimationSystem animation{*w.engine};
};

using Hints = std::vector<std::string>;

// Level 1's point is at (3, 0, 72), the taxi starts at (3, 0.6, 12) heading north towards it.
TEST(Lesson, TheHintsFollowWhatThePlayerDoesAndVanishAfterTheRing) {
  using Mode = engine::VehicleSettings::Mode;
  const struct {
    int mode;
    const char* steerHint;
  } modes[] = {
      {Mode::buttons, "SteerButtons"}, {Mode::tilt, "SteerTilt"}, {Mode::wheel, "SteerWheel"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.steerHint);
    LessonRun run({0, 1, m.mode});
    EXPECT_EQ(run.showing(), Hints{"Gas"}) << "the lesson opens with the gas";
    run.drive(0.f, 1.f, 1.0);
    EXPECT_EQ(run.showing(), Hints{"Gas"}) << "steering first teaches nothing yet";
    run.drive(1.f, 0.f, 0.5);
    run.drive(0.f, 0.f, 0.1);
    run.drive(1.f, 0.f, 0.6);
    EXPECT_EQ(run.showing(), Hints{"Gas"}) << "the gas held for a second, not in two halves";
    run.drive(1.f, 0.f, 0.5);
    EXPECT_EQ(run.showing(), Hints{m.steerHint}) << "the chosen mode's way of steering";
    run.drive(0.2f, 1.f, 0.6);
    EXPECT_EQ(run.showing(), Hints{"Arrows"});
    run.putCarAt({3, 0.6f, 30});
    EXPECT_EQ(run.showing(), Hints{"Arrows"}) << "42 m from the point";
    run.putCarAt({3, 0.6f, 47});
    EXPECT_EQ(run.showing(), Hints{"Ring"}) << "25 m from the point";
    run.putCarAt({3, 0.6f, 70});
    run.w.frames(10);
    EXPECT_EQ(run.showing(), Hints{}) << "stopped in the ring: the lesson is over";
    run.putCarAt({3, 0.6f, 30});
    EXPECT_EQ(run.showing(), Hints{}) << "and it does not come back";
  }
}

TEST(Lesson, TheSteeringHintFollowsAModeChosenMidLesson) {
  LessonRun run({0, 1, engine::VehicleSettings::buttons});
  run.drive(1.f, 0.f, 1.1);
  EXPECT_EQ(run.showing(), Hints{"SteerButtons"});
  game::GameManager::instance->steerinControl(false);
  run.w.frames(1);
  EXPECT_EQ(run.showing(), Hints{"SteerWheel"});
}

// Nothing is taught once a level is passed, nor in another level; and nothing is saved.
TEST(Lesson, NoLessonOnceALevelIsPassedOrInAnotherLevel) {
  for (const LessonStart& s : {LessonStart{1, 1, 0}, LessonStart{5, 1, 2}, LessonStart{0, 2, 0}}) {
    SCOPED_TRACE("Levels " + std::to_string(s.levels) + ", level " + std::to_string(s.level));
    LessonRun run(s);
    EXPECT_EQ(run.showing(), Hints{});
    run.drive(1.f, 0.f, 1.5);
    EXPECT_EQ(run.showing(), Hints{}) << "the gas brings no hint either";
    EXPECT_EQ(run.w.save.getInt("Levels"), s.levels);
  }
}

}  // namespace
