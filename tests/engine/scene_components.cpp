// The renderer's components as scene data: every field by its name, and a wrong value refused
// with its place in the file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Type.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Lighting.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/NightLook.h"
#include "engine/scene/SceneTypes.h"
#include "engine/ui/UiTypes.h"

namespace {

using nlohmann::json;

// Scene text for the reading test. Road gives no "castShadow" and Taxi gives no "static", so the
// same text also shows what those fields hold when left out. Changing a number here means changing
// the matching expectation below.
const char* kScene = R"({
  "scene": "Street",
  "objects": [
    { "name": "Main Camera", "transform": { "position": [0, 3, -8], "rotation": [12, 0, 0] },
      "components": [ { "type": "Camera", "fields": {
        "fieldOfView": 55, "nearClip": 0.5, "farClip": 400, "backgroundColor": [0.4, 0.6, 0.9, 1] } } ] },
    { "name": "Sun", "components": [
        { "type": "DirectionalLight", "fields": { "direction": [0.3, -1, 0.5], "color": [1, 0.95, 0.85, 1], "intensity": 1.1 } },
        { "type": "SceneLighting", "fields": { "ambientColor": [0.35, 0.38, 0.45, 1], "fog": true,
            "fogColor": [0.75, 0.8, 0.88, 1], "fogStart": 40, "fogEnd": 250, "shadowStrength": 0.5 } } ] },
    { "name": "Road", "transform": { "scale": [4, 1, 40] },
      "components": [ { "type": "MeshRenderer", "fields": {
        "mesh": "plane", "texture": "textures/road.png", "textureOffset": [0, 0.25], "textureScale": [1, 8],
        "static": true } } ] },
    { "name": "Taxi", "components": [ { "type": "MeshRenderer", "fields": {
        "mesh": "box", "color": [1, 0.8, 0, 1], "castShadow": true } } ] },
    { "name": "Ramp", "components": [ { "type": "MeshRenderer", "fields": {
        "mesh": "custom", "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 1]], "indices": [0, 1, 2],
        "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0]] } } ] }
  ]
})";

// Registration must come before parseScene, which finds components and their fields by registered
// name. The constructor runs afresh for each test, so within one process these register calls are
// repeated and have to tolerate that.
struct RenderSceneFile : ::testing::Test {
  RenderSceneFile() {
    engine::registerCoreTypes();
    engine::registerUiTypes();
    engine::registerAudioTypes();
    engine::registerAnimTypes();
    engine::registerSceneTypes();
  }
  // Finds the object by its slash-separated path, then its component by type. It throws with the
  // path instead of returning null, so a wrong path fails the test by name and callers can use the
  // reference unchecked.
  template <class T>
  T& on(const std::string& path) {
    auto* o = engine.find(path);
    if (!o || !o->getComponent<T>()) throw std::runtime_error("nothing at " + path);
    return *o->getComponent<T>();
  }
  engine::Engine engine{engine::EngineServices{}};
};

TEST_F(RenderSceneFile, ReadsEveryFieldByName) {
  engine.replaceScene(engine::parseScene(json::parse(kScene), "mem/street.json"));
  auto& cam = on<engine::Camera>("Main Camera");
  EXPECT_EQ(cam.fieldOfView, 55.f);
  EXPECT_EQ(cam.nearClip, 0.5f);
  EXPECT_EQ(cam.farClip, 400.f);
  // The extra parentheses keep the commas of the braced colour from splitting the macro's
  // arguments.
  EXPECT_EQ(cam.backgroundColor, (engine::Color{0.4f, 0.6f, 0.9f, 1.f}));

  auto& sun = on<engine::DirectionalLight>("Sun");
  EXPECT_EQ(sun.intensity, 1.1f);
  // The file's direction (0.3, -1, 0.5) is about 1.16 long, so a length of 1 shows that
  // worldDirection() normalises it. The next check shows that it still points down.
  EXPECT_NEAR(glm::length(sun.worldDirection()), 1.f, 1e-5f);
  EXPECT_LT(sun.worldDirection().y, 0.f);
  // Sun carries two components, so the type asked for, not the path, decides which one comes back.
  auto& env = on<engine::SceneLighting>("Sun");
  EXPECT_TRUE(env.fog);
  EXPECT_EQ(env.fogStart, 40.f);
  EXPECT_EQ(env.fogEnd, 250.f);
  EXPECT_EQ(env.shadowStrength, 0.5f);

  auto& road = on<engine::MeshRenderer>("Road");
  EXPECT_EQ(road.mesh, engine::MeshKind::plane);
  // The file's key is "static", while the C++ member is isStatic, since the former is a reserved
  // word.
  EXPECT_TRUE(road.isStatic);
  EXPECT_FALSE(road.castShadow);
  EXPECT_EQ(road.texture, "textures/road.png");
  EXPECT_EQ(road.getTextureOffset("_MainTex"), glm::vec2(0, 0.25f));
  EXPECT_EQ(road.textureScale, glm::vec2(1, 8));

  auto& taxi = on<engine::MeshRenderer>("Taxi");
  EXPECT_TRUE(taxi.castShadow);
  EXPECT_FALSE(taxi.isStatic);
  EXPECT_EQ(taxi.color, (engine::Color{1, 0.8f, 0, 1}));

  auto& ramp = on<engine::MeshRenderer>("Ramp");
  EXPECT_EQ(ramp.mesh, engine::MeshKind::custom);
  EXPECT_EQ(ramp.vertices.size(), 3);
  EXPECT_EQ(ramp.indices.items(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ramp.normals.size(), 3);

  // The driver reads them back the same way.
  const auto* offset = engine::types().find("MeshRenderer")->field("textureOffset");
  // Must be an ASSERT, because the next line dereferences the pointer.
  ASSERT_TRUE(offset);
  // Field access goes through the object's address and gives JSON back. 0 and 0.25 are exact in
  // binary, so comparing with == is sound here.
  EXPECT_EQ(offset->read(&road), json::array({0.f, 0.25f}));
}

TEST_F(RenderSceneFile, AWrongValueIsRefusedWithItsPlace) {
  struct Case {
    const char* component;
    json fields;
    const char* reason;
  };
  // Each row breaks one field in its own way: an unknown name, one number where two are needed, a
  // number for a boolean (1 is not taken as true), a text for a number, and two numbers for a
  // three-part direction.
  for (const Case& c : {Case{"MeshRenderer", {{"mesh", "teapot"}}, "enumeration"},
                        Case{"MeshRenderer", {{"textureOffset", {1}}}, "[x, y]"},
                        Case{"MeshRenderer", {{"static", 1}}, "true or false"},
                        Case{"Camera", {{"fieldOfView", "wide"}}, "number"},
                        Case{"DirectionalLight", {{"direction", {0, -1}}}, ""}}) {
    // In nlohmann's brace lists, a list made only of [text, value] pairs becomes an object and
    // other lists become arrays. The additional braces around the object and the component are
    // what make "objects" and "components" arrays of one element.
    const json doc = {
        {"scene", "Bad"},
        {"objects",
         {{{"name", "Thing"}, {"components", {{{"type", c.component}, {"fields", c.fields}}}}}}}};
    try {
      // Only parsing happens here and no scene is built, so the refusal has to come from
      // parseScene itself. The path is a mere label for the message, as the document is already in
      // memory.
      engine::parseScene(doc, "mem/bad.json");
      // Records a failure without leaving the loop, so the remaining rows are still tried.
      ADD_FAILURE() << c.fields.dump() << " was accepted";
    } catch (const engine::SceneFileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("mem/bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}

// A level at night: switching it on dims the scene's own light (what the cars' headlights read),
// turns the city's night lights on and gives its facades the night texture, glowing; leaving it
// puts the day back.
TEST_F(RenderSceneFile, ALevelAtNightDimsTheLightAndSwitchesTheCityToNight) {
  // Level starts inactive so that the day values can be seen first. Sun sits outside Level and
  // stays active throughout. NightLook's paths start from its own object: "../Scenery" from
  // Level/Night is Level/Scenery. Office has the texture named as dayTexture and Kerb does not,
  // which decides which of them changes.
  const char* scene = R"({ "scene": "Night", "objects": [
    { "name": "Sun", "components": [
        { "type": "DirectionalLight", "fields": { "intensity": 1.0 } },
        { "type": "SceneLighting", "fields": { "ambientColor": [0.5, 0.5, 0.6, 1], "sky": true,
            "fogColor": [0.8, 0.85, 0.9, 1] } } ] },
    { "name": "Level", "active": false, "children": [
      { "name": "Scenery", "children": [
        { "name": "Office", "components": [ { "type": "MeshRenderer", "fields": {
            "texture": "textures/facades.png", "static": true } } ] },
        { "name": "Kerb", "components": [ { "type": "MeshRenderer", "fields": { "static": true } } ] },
        { "name": "NightLights", "active": false } ] },
      { "name": "Night", "components": [ { "type": "NightLook", "fields": {
          "city": "../Scenery", "lights": "../Scenery/NightLights", "sunIntensity": 0.1,
          "ambientColor": [0.1, 0.1, 0.2, 1], "fogColor": [0.05, 0.05, 0.1, 1],
          "dayTexture": "textures/facades.png",
          "nightTexture": "textures/facades_night.png" } } ] } ] } ] })";
  engine.replaceScene(engine::parseScene(json::parse(scene), "mem/night.json"));
  // These references are taken once and read after both switches, so the look has to change the
  // existing components in place. The lookups also show that find() reaches objects under an
  // inactive parent.
  auto& sun = on<engine::DirectionalLight>("Sun");
  auto& env = on<engine::SceneLighting>("Sun");
  auto& office = on<engine::MeshRenderer>("Level/Scenery/Office");
  auto& kerb = on<engine::MeshRenderer>("Level/Scenery/Kerb");
  engine::SceneObject& lights = *engine.find("Level/Scenery/NightLights");
  EXPECT_EQ(sun.intensity, 1.f);

  // No frame is stepped before the checks, so the whole change has to happen within setActive.
  engine.find("Level")->setActive(true);
  EXPECT_EQ(sun.intensity, 0.1f);
  EXPECT_EQ(env.ambientColor, (engine::Color{0.1f, 0.1f, 0.2f, 1.f}));
  EXPECT_EQ(env.fogColor, (engine::Color{0.05f, 0.05f, 0.1f, 1.f}));
  EXPECT_EQ(office.texture, "textures/facades_night.png");
  EXPECT_EQ(office.emission, 1.f);
  // Kerb is in the same city but does not wear the day texture, so it neither changes texture nor
  // glows.
  EXPECT_EQ(kerb.texture, "");
  EXPECT_EQ(kerb.emission, 0.f);
  EXPECT_TRUE(lights.activeSelf());

  engine.find("Level")->setActive(false);
  // NightLook's fields hold no day intensity or day colours, so these values must have been kept
  // from the scene when night was switched on.
  EXPECT_EQ(sun.intensity, 1.f);
  EXPECT_EQ(env.ambientColor, (engine::Color{0.5f, 0.5f, 0.6f, 1.f}));
  EXPECT_EQ(env.fogColor, (engine::Color{0.8f, 0.85f, 0.9f, 1.f}));
  EXPECT_EQ(office.texture, "textures/facades.png");
  EXPECT_EQ(office.emission, 0.f);
  // activeSelf() is the object's own flag. With Level off, the lights would be hidden anyway, so
  // only this flag proves that they were switched back and not just covered by their parent.
  EXPECT_FALSE(lights.activeSelf());
}

}  // namespace
