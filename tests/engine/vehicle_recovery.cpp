// Putting a car back on the road: one driven off the edge of a plate comes back where it last
// drove, facing the way it went; one on its roof comes back after its seconds and not before; a
// car over a ramp or down a deep hill is never moved; a kinematic car is left alone; a teleported
// car starts afresh where it was put; a car pressed against a wall comes back once it has been
// stuck for its seconds, but not one held by something that moves, nor one left standing; and
// with a road tag, only a pose on the road counts, facing along it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/SceneFile.h"
#include "engine/physics/CarPhysics.h"
#include "engine/vehicle/Vehicle.h"
#include "physics_support.h"

namespace {

using engine::CarController;
using engine::CarRecovery;
using engine::RigidBody;
using json = nlohmann::json;

float wrap180(float a) { return std::remainder(a, 360.f); }

// A static box: centre, size, Euler degrees.
json solid(const std::string& name, glm::vec3 at, glm::vec3 size, glm::vec3 rotation = {}) {
  return {
      {"name", name},
      {"transform",
       {{"position", {at.x, at.y, at.z}}, {"rotation", {rotation.x, rotation.y, rotation.z}}}},
      {"components", {{{"type", "Collider"}, {"fields", {{"size", {size.x, size.y, size.z}}}}}}}};
}

json tagged(json o, const std::string& tag) {
  o["tag"] = tag;
  return o;
}

// A box on a rigid body: dynamic with a mass, else kinematic.
json body(const std::string& name, glm::vec3 at, glm::vec3 size, float mass) {
  json o = solid(name, at, size);
  o["components"].push_back(
      {{"type", "RigidBody"},
       {"fields", {{"mass", mass > 0 ? mass : 1}, {"kinematic", mass <= 0}}}});
  return o;
}

// The garage's first taxi, with CarRecovery tuned by `recovery`; its solid as the prefab had it
// (the body above the wheels), or with `low`, as it has it now: down to the wheel centres.
json taxi(const json& recovery, float yaw, bool low) {
  const json body = low ? json{{"size", {1.8, 1.75, 4.2}}, {"center", {0, 0.875, 0}}}
                        : json{{"size", {1.8, 1.4, 4.2}}, {"center", {0, 1.05, 0}}};
  return {{"name", "taxi"},
          {"tag", "Player"},
          {"transform", {{"position", {0, 0.6, 0}}, {"rotation", {0, yaw, 0}}}},
          {"components",
           {{{"type", "RigidBody"}, {"fields", {{"mass", 1200}, {"angularDrag", 0.5}}}},
            {{"type", "Collider"}, {"fields", body}},
            {{"type", "CarController"},
             {"fields",
              {{"engineForce", 6500},
               {"brakeForce", 11000},
               {"topSpeed", 100},
               {"maxSteerAngle", 36},
               {"grip", 2.6},
               {"wheelRadius", 0.34},
               {"wheelPositions",
                {{-0.8, 0, 1.35}, {0.8, 0, 1.35}, {-0.8, 0, -1.35}, {0.8, 0, -1.35}}}}}},
            {{"type", "CarRecovery"}, {"fields", recovery}}}}};
}

// A 30 m plate (top at y = 0) under a taxi at the origin, plus whatever a test adds.
class Yard : public phystest::PhysicsRig {
 public:
  explicit Yard(json extra = json::array(), json recovery = json::object(), float yaw = 0.f,
                bool lowBody = false) {
    engine::registerVehicleTypes();
    json objects = json::array();
    objects.push_back(solid("Plate", {0, -0.5f, 0}, {30, 1, 30}));
    for (auto& o : extra) objects.push_back(o);
    objects.push_back(taxi(recovery, yaw, lowBody));
    engine.replaceScene(
        engine::parseScene(json{{"scene", "Yard"}, {"objects", objects}}, "mem/yard.json"));
    car = engine.find("taxi");
    controller = car->getComponent<CarController>();
    recovery_ = car->getComponent<CarRecovery>();
    frames(30);  // settled on its springs
    restHeight = car->transform().position().y;
  }

  CarRecovery& recovery() { return *recovery_; }
  RigidBody& body() { return *controller->body(); }
  glm::vec3 pos() const { return car->transform().position(); }
  glm::vec3 up() const { return car->transform().rotation() * glm::vec3(0, 1, 0); }
  float yaw() const {
    const glm::vec3 f = car->transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
  int groundedWheels() const {
    int n = 0;
    for (int i = 0; i < controller->physics()->wheelCount(); ++i)
      n += controller->physics()->wheel(i).grounded ? 1 : 0;
    return n;
  }
  // Frames until `done` holds, at most `seconds`; false when it never did.
  bool until(float seconds, const std::function<bool()>& done) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
      frames(1);
      if (done()) return true;
    }
    return false;
  }
  // Throws the car up and rolls it over its side; returns once it is upside down.
  void rollOver() {
    body().setVelocity({0, 6.f, 0});
    body().setAngularVelocity(car->transform().forward() * -7.f);
    ASSERT_TRUE(until(3.f, [&] { return up().y < -0.5f; })) << "up " << up().y;
  }
  bool onItsRoofAtRest() const { return up().y < -0.9f && controller->speedKmh() < 0.5f; }
  // Holds `kmh` on the throttle alone, each frame, for `seconds` (the autopilot would brake for
  // a ramp's face); `each` after every frame.
  void cruise(float kmh, float seconds, const std::function<void()>& each) {
    for (int i = 0; i < static_cast<int>(seconds * 60.f); ++i) {
      controller->setDriverInput(controller->forwardSpeedKmh() < kmh ? 1.f : 0.f, 0.f, 0.f);
      frames(1);
      each();
    }
  }

  engine::SceneObject* car = nullptr;
  CarController* controller = nullptr;
  CarRecovery* recovery_ = nullptr;
  float restHeight = 0.f;
};

TEST(CarRecovery, ACarDrivenOffThePlateIsBackWhereItLastDroveFacingTheWayItWent) {
  struct Case {
    const char* name;
    float startYaw, throttle, heading;
  };
  for (const Case k : {Case{"forwards, heading 30 degrees", 30.f, 1.f, 30.f},
                       Case{"reversing", 0.f, -1.f, 180.f}}) {
    SCOPED_TRACE(k.name);
    Yard yard(json::array(), json::object(), k.startYaw);
    yard.controller->setDriverInput(k.throttle, 0.f, 0.f);
    glm::vec3 edge{0.f};
    ASSERT_TRUE(yard.until(10.f, [&] {
      if (yard.pos().y > yard.restHeight - 0.3f) edge = yard.pos();
      return yard.pos().y < -2.f;
    })) << "it never left the plate";
    yard.controller->setDriverInput(0.f, 0.f, 1.f);  // the player lets go as it falls
    ASSERT_TRUE(yard.until(4.f, [&] { return yard.recovery().recoveries() > 0; }))
        << "still falling at y " << yard.pos().y;
    yard.frames(90);  // lands from its lift and settles

    const glm::vec3 p = yard.pos();
    EXPECT_EQ(yard.recovery().recoveries(), 1);
    EXPECT_LT(std::max(std::abs(p.x), std::abs(p.z)), 15.f) << "on the plate";
    // Within a sample's travel (a quarter second) and a car's length; the start is 15 m back.
    EXPECT_LT(glm::length(glm::vec2(p.x - edge.x, p.z - edge.z)), 8.f) << "near where it left";
    EXPECT_NEAR(p.y, yard.restHeight, 0.1f);
    EXPECT_GT(yard.up().y, 0.99f);
    EXPECT_LT(yard.controller->speedKmh(), 0.5f);
    EXPECT_NEAR(wrap180(yard.yaw() - k.heading), 0.f, 3.f);
  }
}

TEST(CarRecovery, ACarOnItsRoofComesBackAfterItsSecondsAndNotBefore) {
  struct Case {
    const char* name;
    json fields;
    float seconds;
  };
  for (const Case& k : {Case{"the default", json::object(), 3.f},
                        Case{"from the car's data", {{"flippedSeconds", 1.5}}, 1.5f}}) {
    SCOPED_TRACE(k.name);
    Yard yard(json::array(), k.fields);
    yard.controller->setDriverInput(1.f, 0.f, 0.f);
    yard.frames(60);
    yard.controller->setDriverInput(0.f, 0.f, 1.f);
    yard.frames(90);
    const glm::vec3 drove = yard.pos();
    yard.rollOver();
    // Upside down from here; the count starts only once it lies still, a moment later.
    int frames = 0;
    bool restedOnRoof = false;
    ASSERT_TRUE(yard.until(k.seconds + 2.f, [&] {
      ++frames;
      restedOnRoof = restedOnRoof || yard.onItsRoofAtRest();
      return yard.recovery().recoveries() > 0;
    })) << "never came back";
    EXPECT_TRUE(restedOnRoof);
    EXPECT_GE(frames, static_cast<int>(k.seconds * 60.f)) << "too soon";
    EXPECT_LE(frames, static_cast<int>((k.seconds + 1.f) * 60.f)) << "too late";
    yard.frames(90);
    EXPECT_GT(yard.up().y, 0.99f);
    EXPECT_LT(yard.controller->speedKmh(), 0.5f);
    EXPECT_LT(glm::length(yard.pos() - drove), 5.f) << "back near where it last drove";
  }
}

TEST(CarRecovery, ACarOverARampOrDownADeepHillIsNeverMoved) {
  struct Case {
    const char* name;
    json world, fields;
    float kmh, seconds;
    std::function<void(Yard&, int airborne)> check;  // that the drive went as planned
  };
  // Up a 15 degree ramp at the plate's far edge onto a field 1 m lower: it flies and lands.
  const json ramp = {solid("Ramp", {0, 0.81f, 9.8f}, {8, 1, 10}, {-15, 0, 0}),
                     solid("Field", {0, -1.5f, 65}, {60, 1, 100})};
  // Down a 15 degree hill 5 m deep from the plate's far edge, with a fall depth of 2 m and no
  // pose taken on slopes that steep.
  const json hill = {solid("Hill", {0, -3.071f, 24.53f}, {30, 1, 20}, {15, 0, 0}),
                     solid("Low", {0, -5.676f, 64.32f}, {30, 1, 60})};
  const Case cases[] = {
      {"over a ramp", ramp, json::object(), 45.f, 6.f,
       [](Yard& y, int airborne) {
         EXPECT_GT(airborne, 20) << "frames it flew";
         EXPECT_NEAR(y.pos().y, y.restHeight - 1.f, 0.2f) << "on the field";
       }},
      {"down a hill",
       hill,
       {{"fallDepth", 2}, {"roadAngle", 10}},
       30.f,
       8.f,
       [](Yard& y, int) { EXPECT_NEAR(y.pos().y, y.restHeight - 5.18f, 0.2f) << "at the bottom"; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Yard yard(k.world, k.fields);
    int airborne = 0;
    yard.cruise(k.kmh, k.seconds, [&] { airborne += yard.groundedWheels() == 0 ? 1 : 0; });
    EXPECT_EQ(yard.recovery().recoveries(), 0);
    k.check(yard, airborne);
    EXPECT_GT(yard.up().y, 0.95f) << "on its wheels";
  }
}

TEST(CarRecovery, AKinematicCarOnItsRoofIsLeftAloneUntilReleased) {
  Yard yard;
  yard.rollOver();
  ASSERT_TRUE(yard.until(3.f, [&] { return yard.onItsRoofAtRest(); }));
  yard.controller->setKinematic(true);
  const glm::vec3 at = yard.pos();
  yard.frames(6 * 60);
  EXPECT_EQ(yard.recovery().recoveries(), 0);
  EXPECT_EQ(yard.pos(), at);
  EXPECT_LT(yard.up().y, -0.9f);

  yard.controller->setKinematic(false);
  ASSERT_TRUE(yard.until(4.f, [&] { return yard.recovery().recoveries() > 0; }));
  EXPECT_GT(yard.up().y, 0.99f);
}

TEST(CarRecovery, ATeleportedCarStartsAfreshWhereItWasPut) {
  // A second plate 40 m below the first: far below its fall depth.
  json low = json::array();
  low.push_back(solid("Low", {0, -40.5f, 100}, {30, 1, 30}));
  Yard yard(low);
  yard.controller->setDriverInput(1.f, 0.f, 0.f);
  yard.frames(60);
  yard.controller->teleport({0, -40.f + yard.restHeight + 0.1f, 100}, 90.f);
  yard.controller->setDriverInput(0.f, 0.f, 1.f);
  yard.frames(5 * 60);
  EXPECT_EQ(yard.recovery().recoveries(), 0) << "not dragged back up";
  EXPECT_NEAR(yard.pos().z, 100.f, 1.f);

  // Off the low plate's edge it comes back to the low plate, not the first one.
  yard.controller->setDriverInput(1.f, 0.f, 0.f);
  ASSERT_TRUE(yard.until(10.f, [&] { return yard.pos().y < -45.f; }));
  yard.controller->setDriverInput(0.f, 0.f, 1.f);
  ASSERT_TRUE(yard.until(4.f, [&] { return yard.recovery().recoveries() > 0; }));
  yard.frames(90);
  EXPECT_NEAR(yard.pos().y, -40.f + yard.restHeight, 0.1f);
  EXPECT_LT(std::abs(yard.pos().z - 100.f), 15.f);
  EXPECT_NEAR(wrap180(yard.yaw() - 90.f), 0.f, 3.f);
}

// A wall across the plate just ahead of the taxi (which faces +Z from the origin).
const json kWall = solid("Wall", {0, 1.5f, 5.f}, {12, 3, 1});

TEST(CarRecovery, ACarPressedAgainstAWallComesBackOnceStuckForItsSecondsAndAwayFromIt) {
  struct Case {
    const char* name;
    json fields;
    float seconds, backoff;
    float throttle, wallZ;
  };
  for (const Case& k : {
           Case{"the default, on the throttle", json::object(), 4.f, 6.f, 1.f, 12.f},
           Case{"from the car's data, in reverse",
                {{"stuckSeconds", 2}, {"stuckBackoff", 2}},
                2.f,
                2.f,
                -1.f,
                7.f},
       }) {
    SCOPED_TRACE(k.name);
    // Reversing: the wall is behind it, the car facing away from it.
    Yard yard({solid("Wall", {0, 1.5f, k.wallZ}, {12, 3, 1})}, k.fields,
              k.throttle > 0 ? 0.f : 180.f, true);
    yard.controller->setDriverInput(k.throttle, 0.f, 0.f);
    // Against the wall once it has got going and stopped short of it, the throttle still held.
    ASSERT_TRUE(yard.until(3.f, [&] { return yard.controller->speedKmh() > 5.f; }));
    ASSERT_TRUE(yard.until(4.f, [&] { return yard.controller->speedKmh() < 0.5f; }));
    const glm::vec3 pressed = yard.pos();
    ASSERT_LT(std::abs(pressed.z - k.wallZ), 3.f) << "against the wall";
    int frames = 0;
    ASSERT_TRUE(yard.until(k.seconds + 2.f,
                           [&] {
                             ++frames;
                             return yard.recovery().recoveries() > 0;
                           }))
        << "never came back from " << pressed.z;
    // Counted from when it last moved a metre, which was a little before it stopped.
    EXPECT_LE(frames, static_cast<int>(k.seconds * 60.f)) << "too late";
    EXPECT_GE(frames, static_cast<int>((k.seconds - 1.f) * 60.f)) << "too soon";
    EXPECT_EQ(yard.recovery().recoveries(), 1);
    yard.controller->setDriverInput(0.f, 0.f, 1.f);
    yard.frames(90);
    // On the way it came, at least its backoff from where it stuck, and, as always, facing the
    // way it went (towards the wall).
    EXPECT_GE(pressed.z - yard.pos().z, k.backoff);
    EXPECT_GT(yard.pos().z, -0.5f) << "back where it drove";
    EXPECT_NEAR(wrap180(yard.yaw()), 0.f, 3.f);
    EXPECT_GT(yard.up().y, 0.99f);
  }
}

TEST(CarRecovery, ACarHeldByWhatMovesOrLeftStandingIsNeverPutBack) {
  struct Case {
    const char* name;
    json world;
    float throttle, brake;
    bool walker;  // the blocker is a static collider the scene moves each frame
  };
  // Each one stands just in front of the car, between it and the wall, so the car presses it.
  const Case cases[] = {
      {"against a heavy car",
       {kWall, body("Crate", {0, 1.f, 3.5f}, {3, 2, 1}, 20000)},
       1,
       0,
       false},
      {"against a kinematic body",
       {kWall, body("Crate", {0, 1.f, 3.5f}, {3, 2, 1}, 0)},
       1,
       0,
       false},
      {"against a walking person",
       {kWall, solid("Walker", {0, 1.f, 3.5f}, {0.7f, 1.8f, 0.6f})},
       1,
       0,
       true},
      {"left standing, no input", {kWall}, 0, 0, false},
      {"left standing on the brake", {kWall}, 0, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Yard yard(k.world);
    engine::SceneObject* walker = yard.engine.find("Walker");
    yard.controller->setDriverInput(k.throttle, 0.f, k.brake);
    for (int i = 0; i < 10 * 60; ++i) {
      // Shuffling on the spot, a few centimetres each way.
      if (walker && k.walker)
        walker->transform().setPosition({0.05f * std::sin(i * 0.2f), 1.f, 3.5f});
      yard.frames(1);
    }
    EXPECT_EQ(yard.recovery().recoveries(), 0);
    EXPECT_LT(glm::length(yard.pos()), 3.f) << "it stayed where it was held";
  }
}

TEST(CarRecovery, WithARoadTagOnlyAPoseOnTheRoadCountsFacingAlongIt) {
  // A road strip along Z down the plate's middle, 6 m wide, and grass either side of it.
  const json road = tagged(solid("Road", {0, 0.01f, 0}, {6, 0.02f, 30}), "Road");
  struct Case {
    const char* name;
    float yaw;
    glm::vec2 back;  // x, z where it is put back, within a few metres
    float facing;
  };
  for (const Case& k : {
           // Along the road, 20 degrees off its line: off the road at z = 8, then over the edge.
           Case{"along the road, drifting off it", 20.f, {1.5f, 5.f}, 0.f},
           // Across it at 45 degrees: never along it, so no pose but the start.
           Case{"across the road", 45.f, {0.f, 0.f}, 45.f},
       }) {
    SCOPED_TRACE(k.name);
    Yard yard({road}, {{"roadTag", "Road"}}, k.yaw);
    yard.controller->setDriverInput(1.f, 0.f, 0.f);
    ASSERT_TRUE(yard.until(10.f, [&] { return yard.pos().y < -2.f; }));
    yard.controller->setDriverInput(0.f, 0.f, 1.f);
    ASSERT_TRUE(yard.until(4.f, [&] { return yard.recovery().recoveries() > 0; }));
    yard.frames(90);
    EXPECT_LT(std::abs(yard.pos().x - k.back.x), 2.5f) << yard.pos().x;
    EXPECT_LT(std::abs(yard.pos().z - k.back.y), 4.f) << yard.pos().z;
    EXPECT_NEAR(wrap180(yard.yaw() - k.facing), 0.f, 3.f);
  }
}

}  // namespace

// The tilt decision without the acos is the acos form's own at every height near each limit (and
// across the whole range), for angles inside, at and beyond the ends, as the angle changes.
TEST(CarRecovery, TheTiltLimitDecidesExactlyAsTheAcosForm) {
  engine::TiltLimit limit;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const auto form = [](float y, float angle) {
    return glm::degrees(std::acos(std::clamp(y, -1.f, 1.f))) >= angle;
  };
  for (float angle :
       {60.f, 25.f, 90.f, 0.f, -5.f, 1e-3f, 0.05f, 179.99f, 180.f, 180.001f, 200.f, nan, 60.f}) {
    SCOPED_TRACE(angle);
    // Heights right around the limit, by ulps: the last tilted height and the first not.
    // (Where every height or none is tilted that far, the ends stand in for the limit.)
    float edge = !form(-1.f, angle) ? -1.f : 1.f;
    if (form(-1.f, angle) && !form(1.f, angle))
      for (float lo = -1.f, hi = 1.f; std::nextafter(lo, 2.f) < hi; edge = lo) {
        const float mid = std::clamp(0.5f * (lo + hi), std::nextafter(lo, 2.f), hi);
        (form(mid, angle) ? lo : hi) = mid;
      }
    float y = edge;
    for (int i = 0; i < 3000; ++i) y = std::nextafter(y, -2.f);
    for (int i = 0; i < 6000; ++i, y = std::nextafter(y, 2.f))
      ASSERT_EQ(limit.reached(y, angle), form(y, angle)) << y;
    for (int i = 0; i <= 20000; ++i) {
      const float h = -1.001f + 2.002f * static_cast<float>(i) / 20000.f;
      ASSERT_EQ(limit.reached(h, angle), form(h, angle)) << h;
    }
    for (float h : {-1.f, 1.f, -0.f, 0.f, -inf, inf, nan, 1.0000001f, -1.0000001f})
      ASSERT_EQ(limit.reached(h, angle), form(h, angle)) << h;
  }
}
