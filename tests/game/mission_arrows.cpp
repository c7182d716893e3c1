// The guidance arrow's scrolling texture and the orbiting camera, with its low-end adaptation.
#include <string>

#include "engine/scene/MeshRenderer.h"
#include "game/ads/Ads_Manager.h"
#include "game/mission/CameraRotate.h"
#include "game/mission/DirectionArrowAnim.h"
#include "tests/game/mission_world.h"

namespace {

using missiontest::at;
using missiontest::json;
using missiontest::node;
using missiontest::with;

// The centre lies off the world origin, so a circle round the origin is told apart from one round
// the target. The camera starts at (-3, 5, -14) from it, a horizontal radius of about 14.32 m.
inline const glm::vec3 kCentre{3.f, 0.f, 4.f};
inline const glm::vec3 kCameraStart{0.f, 5.f, -10.f};

// The low-end flag is run-wide: set for one test, given back after it.
struct LowEnd {
  // The initialiser of before runs ahead of this body, so it keeps the old flag, not the one set
  // here.
  explicit LowEnd(bool on) { game::Ads_Manager::isLowEndDevice = on; }
  ~LowEnd() { game::Ads_Manager::isLowEndDevice = before; }
  bool before = game::Ads_Manager::isLowEndDevice;
};

// One scene for both subjects. Bare is an arrow without a MeshRenderer and is present in every
// test. Passing orbitFields replaces the whole default, so a test that names only a target also
// drops the reflection object.
struct Scene {
  explicit Scene(json arrowFields = json::object(),
                 json orbitFields = {{"target", "Centre"}, {"reflectionObject", "Reflection"}}) {
    w.load(json::array(
        {node("Arrow", true, {with("MeshRenderer"), with("DirectionArrowAnim", arrowFields)}),
         node("Bare", true, {with("DirectionArrowAnim")}), at(node("Centre"), kCentre),
         node("Reflection"),
         at(node("Orbit", true, {with("Camera"), with("CameraRotate", orbitFields)}),
            kCameraStart)}));
  }
  glm::vec2 offset() {
    return w.object("Arrow").getComponent<engine::MeshRenderer>()->getTextureOffset("_MainTex");
  }
  engine::Transform& camera() { return w.object("Orbit").transform(); }
  double now() const { return w.engine->time().time; }
  void runTo(double t) { w.runUntil(t); }

  gametest::GameWorld w;
};

TEST(DirectionArrow, ScrollsItsTextureBackwardsByTheRunningGameTime) {
  struct Case {
    float speed;
    double at;
    float offset;
  };
  // The offset is minus speed times game time and is not wrapped into 0..1: speed 0.5 at 10 s
  // gives -5.
  for (const Case c : {Case{0.5f, 1, -0.5f}, Case{0.5f, 10, -5.f}, Case{2.f, 1, -2.f}}) {
    SCOPED_TRACE(testing::Message() << c.speed << " at " << c.at);
    Scene s(json{{"scrollSpeed", c.speed}});
    s.runTo(c.at);
    EXPECT_NEAR(s.offset().x, c.offset, 1e-4f);
    EXPECT_EQ(s.offset().y, 0.f);
  }
}

TEST(DirectionArrow, StandsStillAtTimeScaleZeroAndGoesOnByTheClockWhenShownAgain) {
  Scene s;  // the default speed, 0.5
  s.runTo(1);
  s.w.engine->setTimeScale(0);
  // These 60 frames run with game time standing, so the offset keeps its value from 1 s.
  s.w.frames(60);
  EXPECT_NEAR(s.offset().x, -0.5f, 1e-4f);
  s.w.engine->setTimeScale(1);

  s.w.object("Arrow").setActive(false);
  s.runTo(3);
  EXPECT_NEAR(s.offset().x, -0.5f, 1e-4f) << "a hidden arrow does not scroll";
  s.w.object("Arrow").setActive(true);
  s.w.frames(1);
  // The offset jumps to the present time instead of resuming: just after 3 s it is about -1.51,
  // where adding up only the visible frames would give about -0.51.
  EXPECT_NEAR(s.offset().x, -0.5f * static_cast<float>(s.now()), 1e-4f) << "by the clock";
}

TEST(DirectionArrow, AnArrowWithoutARendererDoesNothing) {
  Scene s;
  s.runTo(1);
  EXPECT_NEAR(s.offset().x, -0.5f, 1e-4f) << "the arrow beside it still scrolls";
}

void expectNear(glm::vec3 got, glm::vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 2e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 2e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 2e-3f) << what;
}

// Looking at the centre, at the distance and height it started at.
void expectOnTheCircle(engine::Transform& cam, glm::vec3 centre, glm::vec3 start) {
  const glm::vec3 pos = cam.position();
  EXPECT_NEAR(pos.y, start.y, 1e-3f) << "height";
  EXPECT_NEAR(glm::length(glm::vec2(pos.x - centre.x, pos.z - centre.z)),
              glm::length(glm::vec2(start.x - centre.x, start.z - centre.z)), 2e-3f)
      << "distance";
  // The direction includes the height difference, so the camera has to tilt down to the centre;
  // 1e-4 allows a little under one degree.
  EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(centre - pos)), 1.f, 1e-4f) << "looking at";
}

TEST(CameraOrbit, CirclesTheCentreOnceIn18SecondsTimesItsSpeed) {
  struct Case {
    float speedMod;
    double period;
  };
  // At speed 1 the turn is 20 degrees per second. One frame covers about 0.08 m of the circle, so
  // the 2 mm tolerance also catches a turn that is a single frame out.
  for (const Case c : {Case{1.f, 18}, Case{2.f, 9}}) {
    SCOPED_TRACE(c.speedMod);
    Scene s(json::object(), {{"target", "Centre"}, {"speedMod", c.speedMod}});
    s.w.frames(1);
    expectOnTheCircle(s.camera(), kCentre, kCameraStart);
    s.runTo(c.period / 4);
    // A positive turn about the vertical axis takes +Z towards +X: from the start's offset
    // (-3, -14) a quarter turn on is (-14, 3).
    expectNear(s.camera().position(), kCentre + glm::vec3(-14.f, 5.f, 3.f), "a quarter");
    expectOnTheCircle(s.camera(), kCentre, kCameraStart);
    s.runTo(c.period / 2);
    expectNear(s.camera().position(), kCentre + glm::vec3(3.f, 5.f, 14.f), "half way round");
    expectOnTheCircle(s.camera(), kCentre, kCameraStart);
    s.runTo(c.period);
    expectNear(s.camera().position(), kCameraStart, "round once");
    expectOnTheCircle(s.camera(), kCentre, kCameraStart);
  }
}

TEST(CameraOrbit, KeepsTheCentreItStartedWith) {
  struct Case {
    const char* what;
    json fields;
    glm::vec3 centre;
  };
  for (const Case& c : {Case{"target moved later", {{"target", "Centre"}}, kCentre},
                        Case{"no target", json::object(), glm::vec3(0.f)}}) {
    SCOPED_TRACE(c.what);
    Scene s(json::object(), c.fields);
    // This frame lets the camera take its centre before the target moves away.
    s.w.frames(1);
    s.w.object("Centre").transform().setLocalPosition({50.f, 0.f, 50.f});
    // With speedMod left at its default a round takes 18 s, so 9 s is half of it.
    s.runTo(9);
    // Half way round a centre is the start mirrored through it, at the same height.
    const glm::vec3 mirrored = 2.f * c.centre - kCameraStart;
    // Mirroring also flips the height to -5, so y comes from the start: (6, 5, 18) round the
    // target, (0, 5, 10) round the origin when there is none.
    expectNear(s.camera().position(), {mirrored.x, kCameraStart.y, mirrored.z}, "half way");
  }
}

TEST(CameraOrbit, OnLowEndDevicesTheReflectionIsOffBeforeTheFirstFrame) {
  for (bool lowEnd : {false, true}) {
    SCOPED_TRACE(lowEnd ? "low-end" : "not low-end");
    // Declared before the scene, so the flag is set when the camera starts and is given back only
    // after the scene is gone.
    LowEnd flag(lowEnd);
    Scene s;
    s.w.frames(1);
    EXPECT_EQ(s.w.object("Reflection").activeSelf(), !lowEnd);
  }
}

// A level without a reflection object still circles its target on a low-end device.
TEST(CameraOrbit, OnALowEndDeviceWithoutAReflectionObjectTheCircleKeepsItsCentre) {
  LowEnd flag(true);
  Scene s(json::object(), {{"target", "Centre"}});
  // Had the absent reflection object cost the camera its target, it would be near (0, 5, 10) here
  // instead of (6, 5, 18).
  s.runTo(9);
  const glm::vec3 mirrored = 2.f * kCentre - kCameraStart;
  expectNear(s.camera().position(), {mirrored.x, kCameraStart.y, mirrored.z},
             "half way round the target");
}

}  // namespace
