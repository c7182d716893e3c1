// The HUD's guide to the next point (hudGuide): its arrow points from the car's heading at the
// current point, its distance and speed follow the car, and it hides while there is no point to
// drive to.
#include <cmath>

#include "engine/anim/Wrap.h"
#include "game/mission/hudGuide.h"
#include "tests/game/mission_world.h"

namespace {

using missiontest::MissionWorld;

bool guideShown(const MissionWorld& m) { return m.shown("Hud/Guide"); }
std::string guideText(const MissionWorld& m, const char* part) {
  return m.obj(std::string("Hud/Guide/") + part).getComponent<engine::TextLabel>()->text;
}
// How far the arrow is turned clockwise on the screen from straight up, in [-180, 180): the
// picture points up at its -90 degrees, and the UI draws a positive turn clockwise.
float arrowClockwise(const MissionWorld& m) {
  const auto& t = m.obj("Hud/Guide/Compass").transform();
  return engine::wrapDegrees(engine::Transform::toEuler(t.localRotation()).z + 90.f);
}
void face(MissionWorld& m, float yawDegrees) {
  m.obj("Taxi").transform().setRotation(engine::Transform::fromEuler({0.f, yawDegrees, 0.f}));
}

TEST(HudGuide, TheArrowPointsAtThePointWhicheverWayTheCarFaces) {
  struct Case {
    const char* where;
    glm::vec3 offset;  // in the car's frame: +z ahead, +x to its right
    float clockwise;   // the arrow on the screen: 0 up, 90 right, -90 left, -180 down
    float metres;
    const char* distance;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 120}, 0, 120, "120 m"},
      {"to the left", {-40, 0, 0}, -90, 40, "40 m"},
      {"behind", {0, 0, -250.4f}, -180, 250.4f, "250 m"},
      {"ahead and to the right", {30, 0, 30}, 45, 42.43f, "42 m"},
      {"far ahead", {0, 0, 1249}, 0, 1249, "1.2 km"},
  };
  MissionWorld m;
  m.started();
  ASSERT_TRUE(guideShown(m)) << "the first pick-up is there to drive to";
  const glm::vec3 car(5.f, 0.f, -3.f);
  m.obj("Taxi").transform().setPosition(car);
  for (float yaw : {0.f, 90.f, 180.f, 270.f})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.where) + ", the car turned " + std::to_string(int(yaw)));
      face(m, yaw);
      const glm::vec3 world = m.obj("Taxi").transform().rotation() * c.offset;
      m.level("Stage1/Point").transform().setPosition(car + world + glm::vec3(0, 2, 0));
      m.w.frames(1);
      EXPECT_NEAR(engine::wrapDegrees(arrowClockwise(m) - c.clockwise), 0.f, 0.05f);
      EXPECT_EQ(guideText(m, "Distance"), c.distance) << "on the ground, the height left out";
    }
}

TEST(HudGuide, TheSpeedFollowsTheCar) {
  MissionWorld m({.physics = true});
  auto& body = *m.obj("Taxi").getComponent<engine::RigidBody>();
  body.useGravity = false;
  body.teleport({0.f, 0.f, -60.f}, glm::quat(1, 0, 0, 0));  // away from the level's triggers
  m.started();
  ASSERT_TRUE(guideShown(m));
  for (float metresPerSecond : {10.f, 0.f, 25.f}) {
    body.setVelocity({0.f, 0.f, metresPerSecond});
    m.w.frames(1);
    EXPECT_EQ(guideText(m, "Speed"), std::to_string(std::lround(metresPerSecond * 3.6f)))
        << metresPerSecond << " m/s";
  }
  body.setVelocity({-6.f, 0.f, 8.f});
  m.w.frames(1);
  EXPECT_EQ(guideText(m, "Speed"), "36") << "whichever way it goes";
}

// Reached, the point plays its pick-up or drop-off: the guide comes back with the next point and
// is gone for good once the level is complete.
TEST(HudGuide, HiddenFromReachingAPointUntilTheNextOneAndAfterTheLastOne) {
  MissionWorld m;
  m.started();
  m.level("Stage2/Point").transform().setPosition({0.f, 0.f, 80.f});
  EXPECT_TRUE(guideShown(m));
  m.enter("Stage1/Point");
  m.w.frames(1);
  EXPECT_FALSE(guideShown(m)) << "at the pick-up";
  ASSERT_TRUE(m.until([&] { return m.stageOn("Stage2"); }));
  m.w.frames(1);
  EXPECT_TRUE(guideShown(m)) << "the drop-off is the next point";
  EXPECT_EQ(guideText(m, "Distance"), "80 m");
  m.enter("Stage2/Point");
  m.w.frames(1);
  EXPECT_FALSE(guideShown(m)) << "at the drop-off";
  m.seconds(12);
  EXPECT_TRUE(m.gm().isComplete);
  EXPECT_TRUE(m.stageOn("Stage2")) << "the last stage stays on";
  EXPECT_FALSE(guideShown(m)) << "nothing left to drive to";
}

TEST(HudGuide, HiddenWithoutAStageOrACar) {
  MissionWorld m;
  m.started();
  ASSERT_TRUE(guideShown(m));
  m.gm().pickdrop = {};
  m.w.frames(1);
  EXPECT_FALSE(guideShown(m)) << "no stage";
  m.gm().pickdrop = m.level("Stage1").ref();
  m.w.frames(1);
  EXPECT_TRUE(guideShown(m));
  m.gm().player = {};
  m.w.frames(1);
  EXPECT_FALSE(guideShown(m)) << "no car: nothing to measure from, and nothing else breaks";
}

}  // namespace
