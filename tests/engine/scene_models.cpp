// Models read from glTF binaries: a small one made here reads in the engine's axes (X turned round,
// front faces still in front), with its parts, their places and their paint; bytes that are not a
// model, or a model cut short, give a reason; a scene naming a missing or broken model, or a part
// it lacks, is refused with the file, the place and the reason; a static renderer's merged
// vertices carry the model's paint times its tint.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/Model.h"
#include "engine/scene/SceneTypes.h"
#include "engine/scene/StaticBatch.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One triangle facing +Z in glTF (counter-clockwise seen from +Z), painted red, in a node "Tri"
// placed at (1, 2, 3); `cut` bytes are dropped from the end.
std::vector<unsigned char> tinyGlb(std::size_t cut = 0, int badIndex = -1) {
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const unsigned char col[12] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const uint16_t idx[4] = {0, 1, static_cast<uint16_t>(badIndex >= 0 ? badIndex : 2), 0};
  std::vector<unsigned char> bin(sizeof pos + sizeof col + sizeof idx);
  std::memcpy(bin.data(), pos, sizeof pos);
  std::memcpy(bin.data() + 36, col, sizeof col);
  std::memcpy(bin.data() + 48, idx, sizeof idx);
  const json doc = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes", {{{"name", "Tri"}, {"mesh", 0}, {"translation", {1, 2, 3}}}}},
      {"meshes",
       {{{"primitives", {{{"attributes", {{"POSITION", 0}, {"COLOR_0", 1}}}, {"indices", 2}}}}}}},
      {"accessors",
       {{{"bufferView", 0},
         {"componentType", 5126},
         {"count", 3},
         {"type", "VEC3"},
         {"min", {0, 0, 0}},
         {"max", {1, 1, 0}}},
        {{"bufferView", 1},
         {"componentType", 5121},
         {"normalized", true},
         {"count", 3},
         {"type", "VEC4"}},
        {{"bufferView", 2}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}}}},
      {"bufferViews",
       {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}},
        {{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 12}},
        {{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 6}}}},
      {"buffers", {{{"byteLength", bin.size()}}}}};
  std::string text = doc.dump();
  while (text.size() % 4) text += ' ';
  std::vector<unsigned char> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  out.insert(out.end(), {'g', 'l', 'T', 'F'});
  u32(2);
  u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
  u32(static_cast<uint32_t>(text.size()));
  out.insert(out.end(), {'J', 'S', 'O', 'N'});
  out.insert(out.end(), text.begin(), text.end());
  u32(static_cast<uint32_t>(bin.size()));
  out.insert(out.end(), {'B', 'I', 'N', 0});
  out.insert(out.end(), bin.begin(), bin.end());
  out.resize(out.size() - cut);
  return out;
}

void writeFile(const fs::path& file, const std::vector<unsigned char>& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(Models, ReadInTheEnginesAxesWithPartsPlacesAndPaint) {
  engine::Model m;
  ASSERT_EQ(engine::readModel(tinyGlb(), m), std::nullopt);
  const engine::ModelPart* tri = m.part("Tri");
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(m.part("Nothing"), nullptr);
  ASSERT_EQ(tri->mesh.vertices.size(), 3u);
  // glTF's +X (the model's left) is the engine's -X; the node's place turns round with it.
  EXPECT_FLOAT_EQ(tri->mesh.vertices[1].position.x, -1.f);
  EXPECT_FLOAT_EQ(tri->place[3].x, -1.f);
  EXPECT_FLOAT_EQ(tri->place[3].y, 2.f);
  EXPECT_FLOAT_EQ(tri->place[3].z, 3.f);
  EXPECT_EQ(tri->mesh.vertices[0].color, engine::packColor({1, 0, 0, 1}));
  // No normals in the file: flat ones, facing +Z as the file's winding says, and a front face
  // in the engine winds the other way round its normal (Mesh.h).
  const auto& v = tri->mesh.vertices;
  EXPECT_NEAR(v[0].normal.z, 1.f, 1e-5f);
  const glm::vec3 n = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
  EXPECT_LT(glm::dot(n, v[0].normal), 0.f);
  // The whole model is the part at its place.
  EXPECT_NEAR(m.whole.boundsMin.x, -2.f, 1e-5f);
  EXPECT_NEAR(m.whole.boundsMax.z, 3.f, 1e-5f);
}

TEST(Models, BytesThatAreNoModelGiveAReason) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not glTF", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut short", tinyGlb(20)},
      {"cut in its header", tinyGlb(tinyGlb().size() - 14)},
      {"an index outside the vertices", tinyGlb(0, 7)},
  };
  for (const Case& c : cases) {
    engine::Model m;
    const auto reason = engine::readModel(c.bytes, m);
    ASSERT_TRUE(reason.has_value()) << c.what;
    EXPECT_FALSE(reason->empty()) << c.what;
    EXPECT_TRUE(m.parts.empty()) << c.what;
  }
}

class ModelScenes : public ::testing::Test {
 protected:
  ModelScenes() { engine::registerSceneTypes(); }
  fs::path scene(const std::string& fields) {
    const fs::path file = folder / "content/scenes/cars/car.json";
    fs::create_directories(file.parent_path());
    std::ofstream(file)
        << R"({"objects": [{"name": "Car", "components": [{"type": "MeshRenderer", "fields": )"
        << fields << "}]}]}";
    return file;
  }
  std::string refusal(const fs::path& file) {
    try {
      engine::loadSceneFile(file);
    } catch (const engine::SceneFileError& e) {
      return e.what();
    }
    return "";
  }
  testsupport::TempFolder folder;
};

TEST_F(ModelScenes, AModelIsFoundUnderTheContentsAssets) {
  writeFile(folder / "content/assets/models/tri.glb", tinyGlb());
  for (const char* name : {"models/tri.glb", "assets/models/tri.glb"}) {
    const fs::path file = scene(std::string(R"({"model": ")") + name + R"(", "node": "Tri"})");
    const engine::SceneDesc desc = engine::loadSceneFile(file);
    engine::Engine e(engine::EngineServices{});
    auto objects = engine::instantiateScene(e, desc);
    auto* r = objects.at(0)->getComponent<engine::MeshRenderer>();
    ASSERT_NE(r->modelMesh(), nullptr) << name;
    EXPECT_EQ(r->modelMesh()->vertices.size(), 3u);
    EXPECT_EQ(r->model, name);
  }
}

TEST_F(ModelScenes, AMissingOrBrokenModelRefusesTheSceneWithPathPlaceAndReason) {
  writeFile(folder / "content/assets/models/cut.glb", tinyGlb(20));
  writeFile(folder / "content/assets/models/tri.glb", tinyGlb());
  struct Case {
    const char* fields;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {R"({"model": "models/none.glb"})",
       {"car.json", "/objects/0/components/0/fields/model", "no model file", "models/none.glb"}},
      {R"({"model": "models/cut.glb"})", {"car.json", "/fields/model", "models/cut.glb"}},
      {R"({"model": "models/tri.glb", "node": "Wheel9"})",
       {"/fields/node", "has no node 'Wheel9'"}},
      {R"({"node": "Tri"})", {"/fields/node", "no model is given"}},
      {R"({"model": 3})", {"/fields/model", "expected a text"}},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(scene(c.fields));
    for (const std::string& part : c.said)
      EXPECT_NE(why.find(part), std::string::npos) << c.fields << ": " << why;
  }
}

TEST(Models, MergedStaticVerticesCarryThePaintTimesTheTint) {
  engine::registerSceneTypes();
  auto model = std::make_shared<engine::Model>();
  ASSERT_EQ(engine::readModel(tinyGlb(), *model), std::nullopt);
  engine::Engine e(engine::EngineServices{});
  e.openScene("Test");
  auto& o = e.createObject("Car");
  auto& r = o.addComponent<engine::MeshRenderer>();
  r.setModel(model, "Tri");
  r.isStatic = true;
  r.color = {0.5f, 1.f, 1.f, 1.f};
  const auto batches = engine::buildStaticBatches({&r});
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].vertices.size(), 3u);
  EXPECT_EQ(batches[0].vertices[0].color, engine::packColor({0.5f, 0.f, 0.f, 1.f}));
}

}  // namespace
