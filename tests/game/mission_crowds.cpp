// The crowd: a walker on its pavement loop (the way, the zebra's kerb, a standing car on the way,
// a hit) and the level's crowd switched on from the pool, the same in every run.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "game/mission/Crowd.h"
#include "game/mission/CrowdWalker.h"
#include "game/mission/GameManager.h"
#include "tests/game/GameWorld.h"
#include "tests/support/SceneBuilder.h"

namespace {

using gametest::json;
using testsupport::at;
using testsupport::node;
using testsupport::with;

// A 20 x 10 m loop; the stretch from (20, 0) to (20, 10) is a zebra.
const std::vector<glm::vec2> kLoop{{0, 0}, {20, 0}, {20, 10}, {0, 10}};

json walker(const std::string& name, bool active = true, json fields = json::object()) {
  json path = json::array();
  for (glm::vec2 p : kLoop) path.push_back({p.x, p.y});
  fields["path"] = path;
  if (!fields.contains("zebras")) fields["zebras"] = {1};
  const json animator = with(
      "Animator", {{"entry", "Idle"},
                   {"states",
                    {{{"name", "Idle"}, {"preset", "idle"}},
                     {{"name", "Walk"}, {"preset", "walk"}},
                     {{"name", "Dead"}, {"preset", "fall"}}}},
                   {"transitions",
                    {{{"to", "Dead"}, {"trigger", "Dead"}},
                     {{"from", "Idle"}, {"to", "Walk"}, {"bool", "Walk"}, {"value", true}},
                     {{"from", "Walk"}, {"to", "Idle"}, {"bool", "Walk"}, {"value", false}}}}});
  return node(name, active, {with("CrowdWalker", fields)},
              {node("Walker", true, {with("Collider", {{"size", {0.7, 1.8, 0.6}}}), animator},
                    json::array(), "Civilian")});
}

json car(glm::vec3 p, float yaw = 0.f) {
  json o = at(node("Car", true, {with("RigidBody")}), p);
  o["transform"]["rotation"] = {0, yaw, 0};
  return o;
}

struct CrowdWorld {
  explicit CrowdWorld(json objects) {
    w.engine->addModule(&animation);
    w.load(objects);
    w.frames(1);
  }
  game::CrowdWalker& walker(const std::string& path = "Walker1") {
    return *w.object(path).getComponent<game::CrowdWalker>();
  }
  glm::vec3 where(const std::string& path = "Walker1") {
    return w.object(path).transform().position();
  }
  gametest::GameWorld w;
  engine::AnimationSystem animation{*w.engine};
};

// How far p is from the loop's nearest stretch.
float offLoop(glm::vec3 p) {
  float best = 1e9f;
  for (std::size_t i = 0; i < kLoop.size(); ++i) {
    const glm::vec2 a = kLoop[i], b = kLoop[(i + 1) % kLoop.size()];
    const float u =
        std::clamp(glm::dot(glm::vec2(p.x, p.z) - a, b - a) / glm::dot(b - a, b - a), 0.f, 1.f);
    best = std::min(best, glm::distance(a + (b - a) * u, glm::vec2(p.x, p.z)));
  }
  return best;
}

TEST(CrowdWalker, WalksItsLoopAtItsSpeedAndWaitsAtTheZebrasKerb) {
  CrowdWorld c(
      json::array({at(walker("Walker1", true, {{"speed", 2.0}, {"kerbWait", 1.5}}), {0, 0, 0})}));
  EXPECT_NEAR(c.walker().loopLength(), 60.f, 1e-4f);
  // 20 m at 2 m/s to the zebra's kerb, where it stands its 1.5 s.
  c.w.runUntil(9.0);
  EXPECT_NEAR(c.where().x, 18.f, 0.1f);
  c.w.runUntil(10.9);
  EXPECT_NEAR(c.where().x, 20.f, 1e-3f);
  EXPECT_NEAR(c.where().z, 0.f, 1e-3f);
  EXPECT_FALSE(c.walker().walking());
  EXPECT_EQ(c.walker().object().getComponentInChildren<engine::Animator>()->stateName(), "Idle");
  c.w.runUntil(12.6);
  EXPECT_TRUE(c.walker().walking());
  EXPECT_GT(c.where().z, 0.5f);
  // Round the loop and back to its start: 60 m at 2 m/s and the 1.5 s at the kerb.
  for (int i = 0; c.w.engine->time().time < 31.5 + 1.0 / 60; ++i) {
    c.w.frames(1);
    ASSERT_LT(offLoop(c.where()), 1e-3f) << "frame " << i;
    ASSERT_NEAR(c.where().y, 0.2f, 1e-5f);
  }
  EXPECT_LT(glm::distance(glm::vec2(c.where().x, c.where().z), glm::vec2(0.f, 0.f)), 0.2f);
}

TEST(CrowdWalker, StaysAtTheKerbWhileAMovingCarIsNearTheZebra) {
  CrowdWorld c(
      json::array({at(walker("Walker1", true, {{"speed", 2.0}, {"kerbWait", 0.5}}), {18, 0, 0}),
                   car({60, 0.6f, 5})}));
  engine::Transform& carT = c.w.object("Car").transform();
  // The car drives west along z = 5 at 10 m/s, past the crossing and on: the walker steps off the
  // kerb only once it is crossingClear (30 m) beyond the crossing's middle at (20, 5).
  float firstStep = -1e9f;
  for (int i = 0; i < 60 * 10; ++i) {
    carT.setPosition(carT.position() + glm::vec3(-10.f / 60.f, 0.f, 0.f));
    c.w.frames(1);
    if (firstStep < -1e8f && c.where().z > 0.01f) firstStep = carT.position().x;
  }
  ASSERT_GT(firstStep, -1e8f);
  EXPECT_LT(firstStep, 20.f - 30.f + 0.5f);
  EXPECT_GT(firstStep, 20.f - 30.f - 1.0f);
}

// A car standing still on the way: on the pavement, across the zebra, turned across the path. The
// walker stops short of it, never in reach of it, and walks on once it has gone.
TEST(CrowdWalker, NeverWalksIntoAStandingCar) {
  struct Case {
    const char* what;
    glm::vec3 carAt;
    float yaw;
  };
  for (const Case& k : {Case{"on the pavement ahead", {10, 0.6f, 0}, 0.f},
                        Case{"across the zebra", {20, 0.6f, 5}, 90.f},
                        Case{"along the path", {10, 0.6f, 0}, 90.f}}) {
    SCOPED_TRACE(k.what);
    CrowdWorld c(
        json::array({at(walker("Walker1", true, {{"speed", 1.5}}), {0, 0, 0}), car(k.carAt)}));
    engine::Transform& carT = c.w.object("Car").transform();
    carT.setRotation(glm::angleAxis(glm::radians(k.yaw), glm::vec3(0, 1, 0)));
    const glm::vec2 fwd{std::sin(glm::radians(k.yaw)), std::cos(glm::radians(k.yaw))};
    const glm::vec2 side{fwd.y, -fwd.x};
    const game::CrowdWalker& wk = c.walker();
    for (int i = 0; i < 60 * 40; ++i) {
      c.w.frames(1);
      const glm::vec2 d = glm::vec2(c.where().x, c.where().z) - glm::vec2(k.carAt.x, k.carAt.z);
      const bool touching = std::abs(glm::dot(d, fwd)) < wk.carHalfLength + 0.35f &&
                            std::abs(glm::dot(d, side)) < wk.carHalfWidth + 0.35f;
      ASSERT_FALSE(touching) << "frame " << i << " at " << c.where().x << ", " << c.where().z;
    }
    EXPECT_FALSE(wk.walking());
    // The car drives off: the walk goes on.
    carT.setPosition({200, 0.6f, 200});
    c.w.frames(60 * 12);
    EXPECT_TRUE(wk.walking() || wk.stretch() != 0);
    EXPECT_GT(glm::distance(c.where(), glm::vec3(0, 0.2f, 0)), 12.f);
  }
}

// A car standing in the lane beside the pavement is not on the way.
TEST(CrowdWalker, ACarStandingBesideThePathDoesNotStopTheWalk) {
  CrowdWorld c(json::array(
      {at(walker("Walker1", true, {{"speed", 1.0}}), {0, 0, 0}), car({3, 0.6f, -3}, 90.f)}));
  c.w.runUntil(4.0);
  EXPECT_NEAR(c.where().x, 4.f, 0.1f);
}

// Far from the taxi a walker steps a third as often, and walks the same way: it is at the zebra's
// kerb at the same moment, waits there as long, and crosses; near the taxi it steps as ever.
TEST(CrowdWalker, FarFromTheTaxiStepsLessOftenAndWalksTheSameWay) {
  struct Case {
    const char* what;
    glm::vec3 taxi;
    int mostSteps;  // of the first 120 frames in which the walker moved
    int leastSteps;
  };
  for (const Case& k :
       {Case{"near", {5, 0.6f, 3}, 61, 59}, Case{"far", {300, 0.6f, 300}, 21, 19}}) {
    SCOPED_TRACE(k.what);
    CrowdWorld c(
        json::array({node("Level", true, {with("GameManager")}), at(node("Taxi"), k.taxi),
                     at(walker("Walker1", true, {{"speed", 2.0}, {"kerbWait", 1.5}}), {0, 0, 0})}));
    ASSERT_TRUE(game::GameManager::instance);
    game::GameManager::instance->player = c.w.object("Taxi").shared_from_this();
    int steps = 0;
    glm::vec3 last = c.where();
    for (int i = 0; i < 120; ++i) {
      c.w.frames(1);
      if (c.where() != last) ++steps;
      last = c.where();
    }
    EXPECT_LE(steps, k.mostSteps);
    EXPECT_GE(steps, k.leastSteps);
    EXPECT_EQ(c.walker().far(), std::string(k.what) == "far");
    c.w.runUntil(10.9);
    EXPECT_NEAR(c.where().x, 20.f, 1e-3f);
    EXPECT_NEAR(c.where().z, 0.f, 1e-3f);
    EXPECT_FALSE(c.walker().walking());
    c.w.runUntil(12.6);
    EXPECT_TRUE(c.walker().walking());
    EXPECT_GT(c.where().z, 0.4f);
    EXPECT_LT(offLoop(c.where()), 1e-3f);
  }
}

TEST(CrowdWalker, AHitEndsTheWalkWhereItIs) {
  CrowdWorld c(json::array({at(walker("Walker1"), {0, 0, 0})}));
  c.w.runUntil(2.0);
  c.w.object("Walker1/Walker").getComponent<engine::Animator>()->setTrigger("Dead");
  c.w.frames(2);
  const glm::vec3 fell = c.where();
  c.w.frames(120);
  EXPECT_EQ(c.where(), fell);
  EXPECT_FALSE(c.walker().walking());
}

json pool(int n) {
  json walkers = json::array();
  for (int i = 0; i < n; ++i) walkers.push_back(walker("W" + std::to_string(i), false));
  return node("Pool", true, json::array(), walkers);
}

json crowd(int count, int seed) {
  return node("Crowd", true, {with("Crowd", {{"pool", "Pool"}, {"count", count}, {"seed", seed}})});
}

std::vector<glm::vec3> crowdAfter(int count, int seed, int frames) {
  CrowdWorld c(json::array({pool(12), crowd(count, seed)}));
  c.w.frames(frames);
  std::vector<glm::vec3> out;
  for (auto& o : c.w.object("Pool").children())
    out.push_back(o->activeSelf() ? o->transform().position() : glm::vec3(-1.f));
  return out;
}

TEST(Crowd, SwitchesOnTheLevelsCountSpreadBySeedTheSameInEveryRun) {
  CrowdWorld c(json::array({pool(12), crowd(5, 3)}));
  EXPECT_EQ(c.w.object("Crowd").getComponent<game::Crowd>()->walking(), 5);
  const auto first = crowdAfter(5, 3, 600), again = crowdAfter(5, 3, 600);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, crowdAfter(5, 4, 600));
  // Each walker on is somewhere on its loop, and they are not all in one place.
  int on = 0;
  std::vector<glm::vec3> places;
  for (glm::vec3 p : first) {
    if (p == glm::vec3(-1.f)) continue;
    ++on;
    EXPECT_LT(offLoop(p), 1e-3f);
    places.push_back(p);
  }
  EXPECT_EQ(on, 5);
  EXPECT_NE(places.front(), places.back());
  // More than the pool holds: all of it.
  CrowdWorld all(json::array({pool(12), crowd(40, 3)}));
  EXPECT_EQ(all.w.object("Crowd").getComponent<game::Crowd>()->walking(), 12);
}

// The generated crowd of a city: its scenery (with the road network and the pool) and a crowd of
// `count` switched on, run for a while.
struct CityCrowd {
  explicit CityCrowd(int level, int count)
      : c(json::array(
            {{{"include", (gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/scenery" /
                           (gametest::cityOf(level) + ".json"))
                              .string()}},
             node("Crowd", true,
                  {with("Crowd",
                        {{"pool", "Scenery/CrowdPool"}, {"count", count}, {"seed", 5}})})})) {
    std::ifstream in(gametest::fs::path(TAXI_SOURCE_DIR) / "scenes/roads" /
                     (gametest::cityOf(level) + ".json"));
    roads = json::parse(in);
  }
  std::vector<glm::vec3> walkers() {
    std::vector<glm::vec3> out;
    for (auto& o : c.w.object("Scenery/CrowdPool").children())
      if (o->activeSelf()) out.push_back(o->transform().position());
    return out;
  }
  // The network's zebras: on one when within its width of its line, between its ends.
  bool onZebra(glm::vec3 p) const {
    const json& f = zebraFields();
    for (std::size_t i = 0; i < f["zebraStarts"].size(); ++i) {
      const glm::vec2 a{f["zebraStarts"][i][0].get<float>(), f["zebraStarts"][i][2].get<float>()};
      const glm::vec2 b{f["zebraEnds"][i][0].get<float>(), f["zebraEnds"][i][2].get<float>()};
      const float half = f["zebraWidths"][i].get<float>() / 2.f;
      const glm::vec2 d = glm::vec2(p.x, p.z) - a, ab = b - a;
      const float u = glm::dot(d, ab) / glm::dot(ab, ab);
      if (u >= 0.f && u <= 1.f && glm::length(d - ab * u) <= half) return true;
    }
    return false;
  }
  const json& zebraFields() const {
    if (const json* f = networkIn(roads)) return *f;
    throw std::runtime_error("no RoadNetwork");
  }
  static const json* networkIn(const json& o) {
    if (o.contains("components"))
      for (const json& comp : o["components"])
        if (comp["type"] == "RoadNetwork") return &comp["fields"];
    for (const char* list : {"objects", "children"})
      if (o.contains(list))
        for (const json& child : o[list])
          if (const json* f = networkIn(child)) return f;
    return nullptr;
  }
  CrowdWorld c;
  json roads;
};

// On a block's pavement: between its kerb (18 m from the block's centre) and its building line
// (15 m).
bool onPavement(glm::vec3 p) {
  const float dx = std::abs(std::fmod(p.x, 48.f) - 24.f),
              dz = std::abs(std::fmod(p.z, 48.f) - 24.f);
  return p.x > 0.f && p.z > 0.f && dx <= 18.f && dz <= 18.f && std::max(dx, dz) >= 15.f;
}

// A shipped level's own crowd count, from its file.
int crowdCountOf(int level) {
  std::ifstream in(gametest::sourceDir() / "scenes/levels" /
                   ("level" + std::to_string(level) + ".json"));
  const json doc = json::parse(in);
  int count = -1;
  std::function<void(const json&)> look = [&](const json& o) {
    for (const json& comp : o.value("components", json::array()))
      if (comp["type"] == "Crowd") count = comp["fields"]["count"];
    for (const char* list : {"objects", "children"})
      for (const json& child : o.value(list, json::array())) look(child);
  };
  look(doc);
  return count;
}

class CityCrowdOfLevel : public ::testing::TestWithParam<int> {};

TEST_P(CityCrowdOfLevel, WalkersKeepToThePavementsAndTheZebrasAndRepeatRunByRun) {
  const int count = crowdCountOf(GetParam());
  ASSERT_GT(count, 0) << "the level runs no crowd";
  CityCrowd city(GetParam(), count), again(GetParam(), count);
  ASSERT_EQ(city.walkers().size(), std::size_t(count));
  const std::vector<glm::vec3> start = city.walkers();
  int onZebras = 0;
  for (int s = 0; s < 120; ++s) {  // two minutes, a look every second
    city.c.w.frames(60);
    again.c.w.frames(60);
    const auto now = city.walkers();
    ASSERT_EQ(now, again.walkers()) << "second " << s;
    for (glm::vec3 p : now) {
      const bool zebra = city.onZebra(p);
      onZebras += zebra;
      ASSERT_TRUE(onPavement(p) || zebra) << "second " << s << ": " << p.x << ", " << p.z;
      ASSERT_NEAR(p.y, 0.2f, 1e-4f);
    }
  }
  EXPECT_GT(onZebras, 0) << "nobody crossed a road";
  // They walked: most are far from where they set off.
  int moved = 0;
  const auto end = city.walkers();
  for (std::size_t i = 0; i < end.size(); ++i) moved += glm::distance(start[i], end[i]) > 5.f;
  EXPECT_GT(moved, count * 2 / 3);
}

INSTANTIATE_TEST_SUITE_P(Levels, CityCrowdOfLevel, ::testing::ValuesIn(gametest::shippedLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
