// The passengers' walks: their pace, arriving, following the taxi, freezing with the game, and
// what happens when a walk cannot start or is started again.
#include <string>
#include <vector>

#include "tests/game/mission_world.h"

namespace {

using missiontest::MissionWorld;

// The path runs from the scene root, and the object must already carry a PassengerMovement,
// because the lookup result is dereferenced at once.
game::PassengerMovement& walker(MissionWorld& m, const std::string& path) {
  return *m.obj(path).getComponent<game::PassengerMovement>();
}
// Hands a walk its destination as a reference to the transform, not as a position, so the target
// can move while the passenger is on its way.
engine::Ref<engine::Transform> place(MissionWorld& m, const std::string& path) {
  return m.obj(path).transform().ref<engine::Transform>();
}

TEST(PassengerWalk, APassengerAlreadyThereArrivesAtTheFirstStepAfterItsWait) {
  struct Case {
    bool boarding;
    // Seconds from the start call to the first step: 0.2 before boarding, 1.1 before walking away.
    double wait;
    const char* who;
    const char* to;
  };
  for (const Case c : {Case{true, 0.2, "Level/Street/Waiting1", "Taxi/TaxiPoint"},
                       Case{false, 1.1, "Level/Stage2/Out1", "Level/Stage2/DropTarget"}}) {
    SCOPED_TRACE(c.boarding ? "boarding" : "walking away");
    // Stage2 is built active only with startAtDrop, and Out1 is its child, so the walking-away
    // case begins there.
    MissionWorld m({.waitingInStage = false, .startAtDrop = !c.boarding});
    m.started();
    m.obj(c.who).setActive(true);
    // 0.15 units already counts as there: the PickUp test in mission_points.cpp has a passenger
    // arrive with 0.175 units left.
    m.obj(c.who).transform().setPosition(m.position(c.to) + glm::vec3(0.15f, 0.f, 0.f));
    engine::Animator& anim = m.animator(c.who);
    m.mark();
    if (c.boarding)
      walker(m, c.who).startMovement(place(m, c.to));
    else
      walker(m, c.who).startMovementDrop(place(m, c.to));
    EXPECT_TRUE(anim.getBool("Walk"));

    // justBefore stops one frame short of the moment, so each pair of justBefore and to pins an
    // event to a single frame.
    m.justBefore(c.wait);
    EXPECT_EQ(m.message(), "");
    EXPECT_FALSE(anim.getBool("Idle"));
    m.to(c.wait);
    // Only boarding opens a message. A walk away ends by swapping Walk for Idle, while a boarding
    // passenger keeps Walk until it is hidden 0.2 s later.
    EXPECT_EQ(m.message(), c.boarding ? "PASSENEGER PICKED!!" : "");
    EXPECT_EQ(anim.getBool("Idle"), !c.boarding);
    EXPECT_EQ(anim.getBool("Walk"), c.boarding) << "a boarding passenger is hidden instead";
    m.justBefore(c.wait + 0.2);
    EXPECT_TRUE(m.obj(c.who).activeSelf());
    m.to(c.wait + 0.2);
    EXPECT_EQ(m.obj(c.who).activeSelf(), !c.boarding);
  }
}

TEST(PassengerWalk, StepsEverySecondFrameByThatFramesTimeAtItsSpeed) {
  for (float speed : {3.f, 6.f}) {
    SCOPED_TRACE(speed);
    MissionWorld m({.waitingInStage = false});
    m.started();
    auto& p = walker(m, "Level/Street/Waiting1");
    p.charSpeed = speed;
    p.startMovement(place(m, "Taxi/TaxiPoint"));
    m.seconds(0.2);  // the first step is in this frame
    std::vector<float> moved;
    float x = m.position("Level/Street/Waiting1").x;
    for (int i = 0; i < 6; ++i) {
      m.w.frames(1);
      const float now = m.position("Level/Street/Waiting1").x;
      // The passenger starts at x 5.025 and the boarding point is at x 2, so walking lowers x and
      // this difference is positive.
      moved.push_back(x - now);
      x = now;
    }
    // Speed 3 gives 0.05 units a step and speed 6 gives 0.1. The frame at 0.2 s took a step, so
    // even i rest and odd i move.
    const float step = speed / 60.f;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(moved[i], i % 2 == 1 ? step : 0.f, 1e-4f) << i;
  }
}

TEST(PassengerWalk, ABoardingPassengerFollowsTheTaxiWhenItMoves) {
  MissionWorld m({.waitingInStage = false});
  m.started();
  walker(m, "Level/Street/Waiting1").startMovement(place(m, "Taxi/TaxiPoint"));
  m.seconds(1);
  // The boarding point is a child of the taxi and shifts 2 units along z with it. A walk towards
  // the position held at the start would end about 2 units away and fail the distance check.
  m.obj("Taxi").transform().setLocalPosition(m.obj("Taxi").transform().localPosition() +
                                             glm::vec3(0.f, 0.f, 2.f));  // released, and driven
  ASSERT_TRUE(m.until([&] { return !m.message().empty(); }));
  EXPECT_LE(glm::distance(m.position("Level/Street/Waiting1"), m.position("Taxi/TaxiPoint")), 0.2f);
}

TEST(PassengerWalk, AtTimeScaleZeroTheWalkAndTheMessageWait) {
  MissionWorld m;
  m.started();
  m.enter("Stage1/Point");
  // The passenger is sent off at 2.7 s and steps from 2.9 s, so at 3.2 s it is in mid-walk.
  m.seconds(3.2);
  m.w.engine->queueFocus(false);
  m.w.frames(1);  // the focus change comes at the start of this frame, after its time moved
  const glm::vec3 frozen = m.position("Level/Stage1/Waiting1");
  m.w.frames(300);
  EXPECT_EQ(m.position("Level/Stage1/Waiting1"), frozen);
  m.w.engine->queueFocus(true);
  // Regained focus also takes hold only after the first frame's time is set. That leaves three
  // moving frames, enough for at least one step.
  m.w.frames(4);
  EXPECT_NE(m.position("Level/Stage1/Waiting1"), frozen) << "walks on";

  ASSERT_TRUE(m.until([&] { return !m.message().empty(); }));
  m.mark();
  m.seconds(1);
  m.w.engine->queueFocus(false);
  // One frame more than 300, because the first still moves game time before the focus change takes
  // hold.
  m.w.frames(301);
  EXPECT_EQ(m.message(), "PASSENEGER PICKED!!") << "5 s out of focus count for nothing";
  EXPECT_TRUE(m.carStopped());
  m.w.engine->queueFocus(true);
  m.justBefore(2);  // game time: the frozen frames did not count
  EXPECT_EQ(m.message(), "PASSENEGER PICKED!!");
  m.to(2);
  EXPECT_EQ(m.message(), "");
  EXPECT_FALSE(m.carStopped());
}

TEST(PassengerWalk, APassengerWithoutAnAnimatorStaysWhereItIs) {
  MissionWorld m;
  m.started();
  // The obstacle is built with a Collider alone, so the added component has no Animator to drive.
  auto& p = m.level("Obstacle").addComponent<game::PassengerMovement>();
  const glm::vec3 start = m.position("Level/Obstacle");
  p.startMovement(place(m, "Taxi/TaxiPoint"));
  // The boarding point is 2 units away, about 1.4 s at the default speed with the wait included,
  // so 3 s would reveal a walk that had started.
  m.seconds(3);
  EXPECT_EQ(m.position("Level/Obstacle"), start);
  EXPECT_EQ(m.message(), "");
}

// Driving into a pick-up again sends its passengers again: a passenger on its way walks one walk,
// at its own pace, and arrives once.
TEST(PassengerWalk, SendingAWalkingPassengerAgainReplacesItsWalk) {
  // A passenger outside Stage1 stays active when the chain switches that stage off, so a leftover
  // walk could still arrive. With finalDrop off there is a Stage3 for such a second arrival to
  // reach.
  MissionWorld m({.waitingInStage = false, .finalDrop = false});
  m.started();
  auto& p = walker(m, "Level/Street/Waiting1");
  p.startMovement(place(m, "Taxi/TaxiPoint"));
  m.seconds(0.5);
  p.startMovement(place(m, "Taxi/TaxiPoint"));
  m.seconds(0.5);
  const float x = m.position("Level/Street/Waiting1").x;
  // Two frames hold exactly one step, 0.05 units. Two walks running together would cover 0.1.
  m.w.frames(2);
  EXPECT_NEAR(x - m.position("Level/Street/Waiting1").x, 3.f / 60.f, 1e-4f);

  ASSERT_TRUE(m.until([&] { return !m.message().empty(); }));
  m.seconds(3);
  EXPECT_TRUE(m.stageOn("Stage2")) << "one arrival moves the chain on once";
  EXPECT_FALSE(m.stageOn("Stage3"));
}

}  // namespace
