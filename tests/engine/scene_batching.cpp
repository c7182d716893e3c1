// Static batching and blob shadows, on the CPU: which renderers share a merged buffer, what the
// merged vertices carry (world positions, each renderer's own colour and texture offset), when the
// merge must be redone, and where a shadow lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "engine/core/Engine.h"
#include "engine/platform/ControlledPlatform.h"
#include "engine/scene/BlobShadows.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/StaticBatch.h"

namespace {

using engine::MeshKind;
using engine::MeshRenderer;

struct Batching : ::testing::Test {
  Batching() { engine.openScene("City"); }

  MeshRenderer& add(glm::vec3 at, const std::string& texture = "",
                    engine::Color color = {1, 1, 1, 1}) {
    auto& o = engine.createObject("Block" + std::to_string(all.size()));
    o.transform().setLocalPosition(at);
    auto& r = o.addComponent<MeshRenderer>();
    r.isStatic = true;
    r.texture = texture;
    r.color = color;
    all.push_back(&r);
    return r;
  }

  engine::ControlledPlatform platform;
  engine::Engine engine{engine::EngineServices{&platform}};
  std::vector<const MeshRenderer*> all;
};

TEST_F(Batching, ThousandsOfBoxesMergeIntoOneBufferPerTexture) {
  for (int i = 0; i < 2000; ++i)
    add({float(i % 50) * 3.f, 0, float(i / 50) * 3.f}, i % 3 == 0 ? "textures/brick.png" : "",
        {float(i % 7) / 7.f, 0.5f, 0.2f, 1.f});
  const auto batches = engine::buildStaticBatches(all);
  ASSERT_EQ(batches.size(), 2u);
  int objects = 0;
  for (auto& b : batches) {
    objects += b.objects;
    EXPECT_EQ(b.vertices.size(), std::size_t(b.objects) * 24);
    EXPECT_EQ(b.indices.size(), std::size_t(b.objects) * 36);
    for (uint32_t i : b.indices) ASSERT_LT(i, b.vertices.size());
  }
  EXPECT_EQ(objects, 2000);
}

TEST_F(Batching, MergedVerticesCarryEachRenderersPlaceColourAndTextureOffset) {
  auto& a = add({10, 0, 0}, "road.png", {1, 0, 0, 1});
  a.transform().setLocalScale({2, 1, 1});
  auto& b = add({-10, 0, 0}, "road.png", {0, 0, 1, 1});
  // Scrolling one road leaves the other where it was, though they share a texture and a batch.
  a.setTextureOffset("_MainTex", {0.25f, 0.5f});
  EXPECT_EQ(a.getTextureOffset("_MainTex"), glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(b.getTextureOffset("_MainTex"), glm::vec2(0.f));

  const auto batches = engine::buildStaticBatches(all);
  ASSERT_EQ(batches.size(), 1u);
  const auto& v = batches[0].vertices;
  ASSERT_EQ(v.size(), 48u);
  const engine::MeshData& box = engine::builtinMesh(MeshKind::box);
  for (std::size_t i = 0; i < 24; ++i) {
    EXPECT_GE(v[i].position.x, 9.f - 1e-5f);
    EXPECT_LE(v[i].position.x, 11.f + 1e-5f);
    EXPECT_EQ(v[i].color, engine::packColor({1, 0, 0, 1}));
    EXPECT_EQ(v[i].uv, box.vertices[i].uv + glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(v[24 + i].color, engine::packColor({0, 0, 1, 1}));
    EXPECT_EQ(v[24 + i].uv, box.vertices[i].uv);
    EXPECT_NEAR(glm::length(v[i].normal), 1.f, 1e-4f);
  }
}

TEST_F(Batching, SeparatesBlendedAndDataMeshesAndLeavesBadDataOut) {
  add({0, 0, 0});
  add({2, 0, 0}, "", {1, 1, 1, 0.5f});
  auto& ramp = add({4, 0, 0});
  ramp.mesh = MeshKind::custom;
  ramp.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
  ramp.indices = {0, 1, 2};
  auto& broken = add({6, 0, 0});
  broken.mesh = MeshKind::custom;
  broken.vertices = {{0, 0, 0}};
  broken.indices = {0, 1, 2};

  std::vector<std::string> bad;
  std::vector<engine::Aabb> bounds;
  const auto batches = engine::buildStaticBatches(
      all, &bounds,
      [&](const MeshRenderer& r, const std::string&) { bad.push_back(r.object().name); });
  EXPECT_EQ(bad, std::vector<std::string>{"Block3"});
  ASSERT_EQ(batches.size(), 3u);
  int blended = 0, twoSided = 0;
  for (auto& b : batches) {
    blended += b.key.transparent;
    twoSided += b.key.twoSided;
  }
  EXPECT_EQ(blended, 1);
  EXPECT_EQ(twoSided, 1);
  ASSERT_EQ(bounds.size(), 3u);
  EXPECT_NEAR(bounds[1].min.x, 1.5f, 1e-5f);
}

TEST_F(Batching, TheSignatureChangesExactlyWhenTheMergeWouldDiffer) {
  auto& a = add({0, 0, 0}, "a.png");
  auto& b = add({5, 0, 0});
  const uint64_t before = engine::staticSignature(all);
  EXPECT_EQ(engine::staticSignature(all), before);

  struct Change {
    const char* what;
    std::function<void()> make, undo;
  };
  const Change changes[] = {
      {"moved",
       [&] {
         b.transform().setLocalPosition({6, 0, 0});
       },
       [&] {
         b.transform().setLocalPosition({5, 0, 0});
       }},
      {"recoloured", [&] { a.color.g = 0.5f; }, [&] { a.color.g = 1.f; }},
      {"offset", [&] { a.textureOffset.x = 0.1f; }, [&] { a.textureOffset.x = 0.f; }},
      {"retextured", [&] { a.texture = "b.png"; }, [&] { a.texture = "a.png"; }},
      {"reshaped", [&] { b.mesh = MeshKind::sphere; }, [&] { b.mesh = MeshKind::box; }},
      {"one less", [&] { all.pop_back(); }, [&] { all.push_back(&b); }},
  };
  for (const Change& c : changes) {
    c.make();
    EXPECT_NE(engine::staticSignature(all), before) << c.what;
    c.undo();
    EXPECT_EQ(engine::staticSignature(all), before) << c.what;
  }
}

TEST_F(Batching, AnUnknownTexturePropertyIsRefusedWithALogLine) {
  auto& a = add({0, 0, 0});
  a.setTextureOffset("_BumpMap", {1, 1});
  EXPECT_EQ(a.textureOffset, glm::vec2(0.f));
  EXPECT_EQ(a.getTextureOffset("_BumpMap"), glm::vec2(0.f));
  const auto lines = platform.logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("_BumpMap"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Block0"), std::string::npos) << lines[0];
}

// ---- blob shadows ----

engine::ShadowCaster carAt(glm::vec3 base, float yawDegrees = 0.f) {
  // A 2 x 1 x 4 car body whose bottom is at `base`.
  glm::mat4 m = glm::translate(glm::mat4(1.f), base + glm::vec3(0, 0.5f, 0));
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  m = glm::scale(m, glm::vec3(2, 1, 4));
  return {m, glm::vec3(-0.5f), glm::vec3(0.5f)};
}

TEST(BlobShadows, LieOnTheHighestSurfaceBelowTheCasterAndFadeWithHeight) {
  const std::vector<engine::Aabb> ground = {
      {{-100, -0.1f, -100}, {100, 0.f, 100}},  // the road
      {{10, 0, -5}, {20, 3, 5}},               // a roof at 3 m
      {{-3, 1.5f, -3}, {3, 2.f, 3}},           // a bridge deck above the first car
  };
  const auto blobs = engine::placeBlobShadows(
      {carAt({0, 0.1f, 0}), carAt({15, 3.f, 0}), carAt({40, 2.f, 0}), carAt({60, 9.f, 0})}, ground,
      0.6f);
  ASSERT_EQ(blobs.size(), 3u) << "a car 9 m up casts nothing";
  // Under the bridge: on the road, not on the deck above the car.
  EXPECT_NEAR(blobs[0].corners[0].y, 0.03f, 1e-4f);
  EXPECT_NEAR(blobs[0].alpha, 0.6f * (1.f - 0.1f / 4.f), 1e-4f);
  EXPECT_NEAR(blobs[1].corners[0].y, 3.03f, 1e-4f);
  EXPECT_NEAR(blobs[1].alpha, 0.6f, 1e-4f);
  // Two metres above the road: fainter.
  EXPECT_NEAR(blobs[2].corners[0].y, 0.03f, 1e-4f);
  EXPECT_LT(blobs[2].alpha, blobs[0].alpha);
}

TEST(BlobShadows, FollowTheCastersFootprintAndHeading) {
  const std::vector<engine::Aabb> ground = {{{-100, -0.1f, -100}, {100, 0.f, 100}}};
  const auto straight = engine::placeBlobShadows({carAt({0, 0, 0})}, ground, 1.f);
  const auto turned = engine::placeBlobShadows({carAt({0, 0, 0}, 90.f)}, ground, 1.f);
  ASSERT_EQ(straight.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  auto extent = [](const engine::BlobShadow& b) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (auto& c : b.corners) {
      lo = glm::min(lo, glm::vec2(c.x, c.z));
      hi = glm::max(hi, glm::vec2(c.x, c.z));
    }
    return hi - lo;
  };
  // Longer than wide along the car, a little larger than it; turned, the other way round.
  EXPECT_NEAR(extent(straight[0]).x, 2.8f, 1e-3f);
  EXPECT_NEAR(extent(straight[0]).y, 5.6f, 1e-3f);
  EXPECT_NEAR(extent(turned[0]).x, 5.6f, 1e-3f);
  EXPECT_NEAR(extent(turned[0]).y, 2.8f, 1e-3f);
}

// However a caster stands (turned, tipped over, stretched) and whatever lies below it, its blob's
// corners stay within kShadowReachPerRadius x its culling sphere's radius + kShadowReachFixed of
// that sphere's centre, and within that radius + kShadowReachUp of the segment from the centre to
// kShadowReachDown below it: what an animator that skips its parts off screen counts on.
TEST(BlobShadows, StayWithinTheirReachOfTheCaster) {
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  int placed = 0;
  for (int i = 0; i < 500; ++i) {
    const glm::vec3 axis = glm::normalize(
        glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) + glm::vec3(0, 1e-3f, 0));
    glm::mat4 m =
        glm::translate(glm::mat4(1.f), {uniform(-20, 20), uniform(0, 6), uniform(-20, 20)});
    m = glm::rotate(m, uniform(0, 6.3f), axis);
    m = glm::scale(m, glm::vec3(uniform(0.1f, 3), uniform(0.1f, 3), uniform(0.1f, 3)));
    const glm::vec3 lo(uniform(-1, 0), uniform(-1, 0), uniform(-1, 0));
    const glm::vec3 size(uniform(0.05f, 2), uniform(0.05f, 2), uniform(0.05f, 2));
    const engine::ShadowCaster caster{m, lo, lo + size};
    // The caster's sphere as the renderer culls it.
    const glm::vec3 centre(m * glm::vec4(lo + size * 0.5f, 1.f));
    const float radius = glm::length(size) * 0.5f *
                         std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                                   glm::length(glm::vec3(m[2]))});
    std::vector<engine::Aabb> ground;
    for (int g = 0; g < 3; ++g) {
      const glm::vec3 c(uniform(-25, 25), uniform(-4, 8), uniform(-25, 25));
      ground.push_back({c - glm::vec3(uniform(1, 30), 0.2f, uniform(1, 30)),
                        c + glm::vec3(uniform(1, 30), 0.f, uniform(1, 30))});
    }
    if (i % 2)  // half of them over a surface up to the height at which the blob fades out
      ground.push_back({centre - glm::vec3(30, 10, 30),
                        centre + glm::vec3(30, -radius - uniform(0, 3.99f), 30)});
    const auto blobs = engine::placeBlobShadows({caster}, ground, 1.f);
    if (blobs.empty()) continue;
    ++placed;
    for (const glm::vec3& corner : blobs[0].corners)
      EXPECT_LE(glm::length(corner - centre),
                radius * engine::kShadowReachPerRadius + engine::kShadowReachFixed + 1e-4f)
          << "caster " << i;
    for (const glm::vec3& corner : blobs[0].corners) {
      const float drop = std::clamp(centre.y - corner.y, 0.f, engine::kShadowReachDown);
      EXPECT_LE(glm::length(corner - (centre - glm::vec3(0, drop, 0))),
                radius * engine::kShadowReachPerRadius + engine::kShadowReachUp + 1e-4f)
          << "caster " << i;
    }
  }
  EXPECT_GT(placed, 200);
}

}  // namespace
