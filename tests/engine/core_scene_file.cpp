// Scene files: the faults that refuse a file (with its path, the place and the reason), the
// references that are only warnings, and includes.
#include <fstream>

#include "engine/core/Describe.h"
#include "engine/core/Type.h"
#include "tests/engine/core_support.h"
#include "tests/support/TempFolder.h"

namespace coretest {
namespace {

namespace fs = std::filesystem;
using engine::SceneObject;

// Number fields and an operation of the sizes Rec lacks, and a field whose own check trips over a
// value of the wrong JSON type instead of saying so.
class Gauge : public engine::Script {
  TAXI_COMPONENT(Gauge)

 public:
  float level = 0;
  long long total = 0;
  void setLevel(float v) { level = v; }
};
TAXI_DESCRIBE(Gauge) {
  d.field("level", &Gauge::level);
  d.field("total", &Gauge::total);
  d.op("setLevel", &Gauge::setLevel);
  engine::FieldInfo careless;
  careless.name = "careless";
  careless.kind = "count";
  careless.validate = [](const nlohmann::json& v) -> std::optional<std::string> {
    if (v.get<int>() < 0) return std::string("expected a count");
    return std::nullopt;
  };
  careless.load = [](engine::Component&, const nlohmann::json&, engine::FieldContext&) {};
  careless.read = [](const engine::Component*) { return nlohmann::json(); };
  d.custom(std::move(careless));
}

struct FaultCase {
  const char* name;
  std::string scene;      // scene.json
  std::string part;       // part.json next to it, when not empty
  std::string faultFile;  // the file the message names
  std::string place;
  std::string reason;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SceneFileFaults : public CoreTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  SceneFileFaults() { engine::types().add<Gauge>(); }
  fs::path dir() const { return folder_ / GetParam().name; }
  static void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  testsupport::TempFolder folder_;
};

// The objects of a one-object scene holding one component.
std::string withComponent(const std::string& component) {
  return R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
}
std::string withButton(const std::string& fields) {
  return withComponent(R"({"type": "Button", "fields": )" + fields + "}");
}

TEST_P(SceneFileFaults, AreRefusedWithPathPlaceAndReason) {
  const FaultCase& c = GetParam();
  fs::create_directories(dir());
  write(dir() / "scene.json", c.scene);
  if (!c.part.empty()) write(dir() / "part.json", c.part);
  try {
    engine::loadSceneFile(dir() / "scene.json");
    FAIL() << "the file was accepted";
  } catch (const engine::SceneFileError& e) {
    const std::string expected = (dir() / c.faultFile).string() + ": " + c.place + ": ";
    const std::string message = e.what();
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
    EXPECT_NE(message.find(c.reason, expected.size()), std::string::npos) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << "the parser's own wording";
  }
}

const std::string rec = R"("type": "Rec")";
const std::string gauge = R"("type": "Gauge")";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
// An object holding `lists` children lists one inside the other, the innermost holding `inner`.
std::string nestedChildren(int lists, const std::string& inner = R"({"name": "Leaf"})") {
  return repeat(R"({"name": "N", "children": [)", lists) + inner + repeat("]}", lists);
}
std::string sceneOf(const std::string& object) { return R"({"objects": [)" + object + "]}"; }

INSTANTIATE_TEST_SUITE_P(
    Table, SceneFileFaults,
    ::testing::Values(
        FaultCase{"Syntax", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}", "", "scene.json",
                  "line 3, column 18", "syntax error"},
        FaultCase{"Truncated", "{\"objects\": [", "", "scene.json", "line 1, column 14",
                  "unexpected end of input"},
        FaultCase{"NumberBeyondADouble",
                  R"({"objects": [{"name": "A", "transform": {"position": [0, 1e400, 0]}}]})", "",
                  "scene.json", "/objects/0/transform/position/1", "number out of range (1e400)"},
        FaultCase{
            "LongNumberBeyondADouble",
            withComponent("{" + rec + R"(, "fields": {"number": -)" + std::string(400, '9') + "}}"),
            "", "scene.json", "/objects/0/components/0/fields/number", "number out of range (-999"},
        FaultCase{"NumberBeyondADoubleInAnInclude", R"({"objects": [{"include": "part.json"}]})",
                  R"({"objects": [{"name": "P"}, {"name": "Q", "transform": {"scale": 1e999}}]})",
                  "part.json", "/objects/1/transform/scale", "number out of range"},
        FaultCase{"ChildrenNestedTooDeep", sceneOf(nestedChildren(65)), "", "scene.json",
                  "/objects/0" + repeat("/children/0", 64) + "/children",
                  "children nested deeper than 64 levels"},
        // The include sits 40 levels down, so its objects do too.
        FaultCase{"ChildrenNestedTooDeepAcrossAnInclude",
                  sceneOf(nestedChildren(40, R"({"include": "part.json"})")),
                  sceneOf(nestedChildren(30)), "part.json",
                  "/objects/0" + repeat("/children/0", 24) + "/children",
                  "children nested deeper than 64 levels"},
        FaultCase{"ThousandsOfLevelsOfChildren", sceneOf(nestedChildren(5000)), "", "scene.json",
                  "/objects/0" + repeat("/children/0", 255),
                  "values nested deeper than 512 levels"},
        FaultCase{"ThousandsOfLevelsInAField",
                  withComponent("{" + rec + R"(, "fields": {"note": )" + repeat("[", 5000) +
                                repeat("]", 5000) + "}}"),
                  "", "scene.json", "/objects/0/components/0/fields/note" + repeat("/0", 506),
                  "values nested deeper than 512 levels"},
        FaultCase{"NotAnObject", "[1, 2]", "", "scene.json", "/", "one JSON object"},
        FaultCase{"DeferredIncludeWithoutAName",
                  R"({"objects": [{"include": "part.json", "deferred": true}]})",
                  R"({"objects": [{"name": "P"}]})", "scene.json", "/objects/0",
                  "a deferred include needs the \"name\" of its object"},
        FaultCase{"DeferredIncludeOfAMissingFile",
                  R"({"objects": [{"include": "gone.json", "name": "G", "deferred": true}]})", "",
                  "scene.json", "/objects/0/include", "no file 'gone.json'"},
        FaultCase{"NoObjects", R"({"scene": "X"})", "", "scene.json", "/",
                  "a scene needs \"objects\""},
        FaultCase{"UnknownTopKey", R"({"objects": [], "colour": 1})", "", "scene.json", "/colour",
                  "unknown key 'colour'"},
        FaultCase{"ObjectWithoutName", R"({"objects": [{"tag": "x"}]})", "", "scene.json",
                  "/objects/0", "needs a \"name\""},
        FaultCase{"NameWithSlash", R"({"objects": [{"name": "a/b"}]})", "", "scene.json",
                  "/objects/0/name", "holds no '/'"},
        FaultCase{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": 1}]})", "",
                  "scene.json", "/objects/0/colour", "unknown key 'colour'"},
        FaultCase{"ActiveNotABool", R"({"objects": [{"name": "A", "active": 1}]})", "",
                  "scene.json", "/objects/0/active", "expected true or false"},
        FaultCase{"ShortVector",
                  R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})", "",
                  "scene.json", "/objects/0/transform/position", "expected [x, y, z]"},
        FaultCase{"UnknownComponentType", withComponent(R"({"type": "Nope"})"), "", "scene.json",
                  "/objects/0/components/0/type", "unknown component type 'Nope'"},
        FaultCase{"TransformIsNotAComponentToList", withComponent(R"({"type": "Transform"})"), "",
                  "scene.json", "/objects/0/components/0/type", "unknown component type"},
        FaultCase{"ComponentWithoutType", withComponent(R"({"enabled": true})"), "", "scene.json",
                  "/objects/0/components/0", "needs a \"type\""},
        FaultCase{"IntFieldGivenText", withComponent("{" + rec + R"(, "fields": {"number": "5"}})"),
                  "", "scene.json", "/objects/0/components/0/fields/number",
                  "field 'number' (int): expected an integer"},
        FaultCase{"IntFieldGivenAFraction",
                  withComponent("{" + rec + R"(, "fields": {"number": 1.5}})"), "", "scene.json",
                  "/objects/0/components/0/fields/number", "expected an integer"},
        FaultCase{"IntFieldBeyondAnInt",
                  withComponent("{" + rec + R"(, "fields": {"number": 2147483648}})"), "",
                  "scene.json", "/objects/0/components/0/fields/number",
                  "field 'number' (int): number out of range (-2147483648 to 2147483647)"},
        FaultCase{"IntFieldBelowAnInt",
                  withComponent("{" + rec + R"(, "fields": {"number": -2147483649}})"), "",
                  "scene.json", "/objects/0/components/0/fields/number", "number out of range"},
        FaultCase{"LongFieldBeyondALong",
                  withComponent("{" + gauge + R"(, "fields": {"total": 9223372036854775808}})"), "",
                  "scene.json", "/objects/0/components/0/fields/total", "number out of range"},
        FaultCase{"FloatFieldBeyondAFloat",
                  withComponent("{" + gauge + R"(, "fields": {"level": -1e39}})"), "", "scene.json",
                  "/objects/0/components/0/fields/level",
                  "field 'level' (number): number out of range"},
        FaultCase{"VectorBeyondAFloat",
                  R"({"objects": [{"name": "A", "transform": {"position": [0, 1e39, 0]}}]})", "",
                  "scene.json", "/objects/0/transform/position", "number out of range"},
        FaultCase{"FieldCheckTrippingOverTheValue",
                  withComponent("{" + gauge + R"(, "fields": {"careless": "many"}})"), "",
                  "scene.json", "/objects/0/components/0/fields/careless",
                  "field 'careless' (count): type must be number, but is string"},
        FaultCase{"TextFieldGivenANumber", withComponent("{" + rec + R"(, "fields": {"note": 5}})"),
                  "", "scene.json", "/objects/0/components/0/fields/note",
                  "field 'note' (text): expected a text"},
        FaultCase{"ReferenceGivenANumber", withComponent("{" + rec + R"(, "fields": {"peer": 3}})"),
                  "", "scene.json", "/objects/0/components/0/fields/peer",
                  "(object): expected the path"},
        FaultCase{"UnknownField", withComponent("{" + rec + R"(, "fields": {"bogus": 1}})"), "",
                  "scene.json", "/objects/0/components/0/fields/bogus", "Rec has no field 'bogus'"},
        FaultCase{"UnknownComponentKey", withComponent("{" + rec + R"(, "field": {}})"), "",
                  "scene.json", "/objects/0/components/0/field", "unknown key 'field'"},
        FaultCase{"MissingInclude", R"({"objects": [{"include": "missing.json"}]})", "",
                  "scene.json", "/objects/0/include", "no file 'missing.json'"},
        FaultCase{"IncludeNotAText", R"({"objects": [{"include": 3}]})", "", "scene.json",
                  "/objects/0/include", "expected the path of a scene file"},
        FaultCase{"FaultInsideAnInclude", R"({"objects": [{"include": "part.json"}]})",
                  R"({"objects": [{"name": "P", "components": [{"type": "Nope"}]}]})", "part.json",
                  "/objects/0/components/0/type", "unknown component type 'Nope'"},
        FaultCase{"IncludeOfItself", R"({"objects": [{"include": "part.json"}]})",
                  R"({"objects": [{"name": "P", "children": [{"include": "part.json"}]}]})",
                  "part.json", "/objects/0/children/0/include", "'part.json' includes itself"},
        FaultCase{"IncludedFileIsAScene", R"({"objects": [{"include": "part.json"}]})",
                  R"({"scene": "X", "objects": []})", "part.json", "/scene", "unknown key 'scene'"},
        FaultCase{"RenamingAnIncludeOfMany",
                  R"({"objects": [{"include": "part.json", "name": "One"}]})",
                  R"({"objects": [{"name": "P"}, {"name": "Q"}]})", "scene.json", "/objects/0",
                  "apply to an include of one object"},
        FaultCase{"IncludeFieldsOfAComponentTheObjectLacks",
                  R"({"objects": [{"include": "part.json", "fields": {"Gauge": {"level": 1}}}]})",
                  R"({"objects": [{"name": "P", "components": [{"type": "Rec"}]}]})", "scene.json",
                  "/objects/0/fields/Gauge", "the included object 'P' has no Gauge"},
        FaultCase{"IncludeFieldTheComponentLacks",
                  R"({"objects": [{"include": "part.json", "fields": {"Rec": {"bogus": 1}}}]})",
                  R"({"objects": [{"name": "P", "components": [{"type": "Rec"}]}]})", "scene.json",
                  "/objects/0/fields/Rec/bogus", "Rec has no field 'bogus'"},
        FaultCase{"IncludeFieldOfTheWrongKind",
                  R"({"objects": [{"include": "part.json", "fields": {"Rec": {"number": "7"}}}]})",
                  R"({"objects": [{"name": "P", "components": [{"type": "Rec"}]}]})", "scene.json",
                  "/objects/0/fields/Rec/number", "field 'number'"},
        FaultCase{"IncludeFieldsNotByType",
                  R"({"objects": [{"include": "part.json", "fields": {"Rec": 1}}]})",
                  R"({"objects": [{"name": "P", "components": [{"type": "Rec"}]}]})", "scene.json",
                  "/objects/0/fields/Rec", "expected an object of fields"},
        FaultCase{"IncludeFieldsOfMany",
                  R"({"objects": [{"include": "part.json", "fields": {"Rec": {"number": 1}}}]})",
                  R"({"objects": [{"name": "P"}, {"name": "Q"}]})", "scene.json", "/objects/0",
                  "apply to an include of one object"},
        FaultCase{"GeneratedNotAText", R"({"generated": true, "objects": []})", "", "scene.json",
                  "/generated", "expected a text"},
        FaultCase{"GeneratedInAnIncludeNotAText", R"({"objects": [{"include": "part.json"}]})",
                  R"({"generated": 1, "objects": []})", "part.json", "/generated",
                  "expected a text"},
        FaultCase{"ButtonCallsUnknownClass", withButton(R"({"call": "Nope.go"})"), "", "scene.json",
                  "/objects/0/components/0/fields/call", "'Nope.go' does not name Class.operation"},
        FaultCase{"ButtonCallWithoutClass", withButton(R"({"call": "alpha"})"), "", "scene.json",
                  "/objects/0/components/0/fields/call", "'alpha' does not name Class.operation"},
        FaultCase{"ButtonCallsUnknownOperation", withButton(R"({"call": "Rec.omega"})"), "",
                  "scene.json", "/objects/0/components/0/fields/call",
                  "Rec has no operation 'omega'"},
        FaultCase{"ButtonArgOfTheWrongKind", withButton(R"({"call": "Rec.pick", "arg": "three"})"),
                  "", "scene.json", "/objects/0/components/0/fields/arg",
                  "the operation takes an integer"},
        FaultCase{"ButtonArgBeyondAnInt", withButton(R"({"call": "Rec.pick", "arg": 4294967296})"),
                  "", "scene.json", "/objects/0/components/0/fields/arg",
                  "the operation takes an integer: number out of range"},
        FaultCase{"ButtonArgBeyondAFloat", withButton(R"({"call": "Gauge.setLevel", "arg": 1e39})"),
                  "", "scene.json", "/objects/0/components/0/fields/arg",
                  "the operation takes a number: number out of range"},
        FaultCase{"ButtonArgMissing", withButton(R"({"call": "Rec.pick"})"), "", "scene.json",
                  "/objects/0/components/0/fields/arg", "the operation takes an integer"},
        FaultCase{"ButtonArgForAnOperationWithout",
                  withButton(R"({"call": "Rec.alpha", "arg": true})"), "", "scene.json",
                  "/objects/0/components/0/fields/arg", "the operation takes no argument"},
        FaultCase{"ButtonArgNotOneValue", withButton(R"({"call": "Rec.pick", "arg": [1]})"), "",
                  "scene.json", "/objects/0/components/0/fields/arg", "expected one int"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CoreSceneFile, AFileThatIsNotThereIsRefusedWithItsPath) {
  const testsupport::TempFolder folder;
  const fs::path missing = folder / "nowhere.json";
  try {
    engine::loadSceneFile(missing);
    FAIL();
  } catch (const engine::SceneFileError& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": /: cannot open the file");
  }
}

// What the file system itself refuses to open (a symbolic link loop, a name longer than a folder
// entry or a path may be) is a fault of the include, or of the scene list's entry, that names it.
TEST(CoreSceneFile, AFileTheFileSystemCannotReachIsRefusedWhereItIsNamed) {
  const testsupport::TempFolder folder;
  const fs::path dir = folder / "unreachable";
  fs::create_directories(dir / "folder.json");
  fs::create_symlink("loop-b.json", dir / "loop-a.json");
  fs::create_symlink("loop-a.json", dir / "loop-b.json");
  const std::string longName = std::string(300, 'n') + ".json";
  std::string longPath;
  for (int i = 0; i < 1100; ++i) longPath += "sub/";  // longer than a path may be, in short names
  longPath += "part.json";

  struct Case {
    std::string named, reason;
  };
  for (const Case& c : {Case{"loop-a.json", "cannot read 'loop-a.json': "},
                        Case{longName, "cannot read '" + longName + "': "},
                        Case{longName + "/part.json", "cannot read '" + longName + "/part.json': "},
                        Case{longPath, "cannot read '" + longPath + "': "},
                        Case{"folder.json", "'folder.json' is not a file"}}) {
    std::ofstream(dir / "scene.json")
        << R"({"objects": [{"name": "A", "children": [{"include": ")" + c.named + R"("}]}]})";
    try {
      engine::loadSceneFile(dir / "scene.json");
      ADD_FAILURE() << c.named << ": accepted";
    } catch (const engine::SceneFileError& e) {
      const std::string expected =
          (dir / "scene.json").string() + ": /objects/0/children/0/include: " + c.reason;
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
    }
    std::ofstream(dir / "scenes.json")
        << R"({"scenes": [{"name": "Good", "file": "scene.json"}, {"name": "Bad", "file": ")" +
               c.named + R"("}]})";
    try {
      engine::loadSceneList(dir / "scenes.json");
      ADD_FAILURE() << c.named << ": accepted in the scene list";
    } catch (const engine::SceneFileError& e) {
      const std::string expected = (dir / "scenes.json").string() + ": /scenes/1/file: " + c.reason;
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
    }
  }
}

// Each file of a chain includes the next; the last holds one object.
TEST(CoreSceneFile, IncludesNestSixteenLevelsDeepAndNoDeeper) {
  const testsupport::TempFolder folder;
  const fs::path dir = folder / "include_chain";
  fs::create_directories(dir);
  auto chain = [&](int files) {
    std::ofstream(dir / "scene.json") << R"({"objects": [{"include": "inc0.json"}]})";
    for (int i = 0; i < files; ++i)
      std::ofstream(dir / ("inc" + std::to_string(i) + ".json"))
          << (i + 1 < files
                  ? R"({"objects": [{"include": "inc)" + std::to_string(i + 1) + R"(.json"}]})"
                  : std::string(R"({"objects": [{"name": "End"}]})"));
    return engine::loadSceneFile(dir / "scene.json");
  };
  EXPECT_EQ(chain(16).objects.at(0).name, "End");
  try {
    chain(17);
    ADD_FAILURE() << "seventeen levels of includes were accepted";
  } catch (const engine::SceneFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              (dir / "inc15.json").string() +
                  ": /objects/0/include: includes nested deeper than 16 levels");
  }
}

class SceneNesting : public CoreTest {};

TEST_F(SceneNesting, ChildrenNestSixtyFourLevelsDeep) {
  load(sceneOf(nestedChildren(64)));
  EXPECT_NE(engine.find(repeat("N/", 64) + "Leaf"), nullptr);
}

class SceneReferences : public CoreTest {};

TEST_F(SceneReferences, AMissingObjectIsAWarningAndTheFieldStaysEmpty) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec", "fields": {
      "peer": "Nowhere/Thing", "buddy": "#ghost", "note": "kept"}}]},
    {"name": "B", "components": [{"type": "Rec", "fields": {"buddy": "Plain", "peer": null}}]},
    {"name": "Plain"}
  ]})");
  EXPECT_FALSE(rec("A").peer.alive());
  EXPECT_FALSE(rec("A").buddy.alive());
  EXPECT_EQ(rec("A").note, "kept") << "the rest of the component still loads";
  EXPECT_FALSE(rec("B").buddy.alive()) << "an object without the component asked for";
  EXPECT_TRUE(platform.errors().empty());
  EXPECT_EQ(platform.lines,
            (Lines{"[scene] mem/test.json: /objects/0/components/0: field 'buddy' refers to "
                   "'#ghost', which does not exist",
                   "[scene] mem/test.json: /objects/0/components/0: field 'peer' refers to "
                   "'Nowhere/Thing', which does not exist",
                   "[scene] mem/test.json: /objects/1/components/0: 'Plain' has no Rec"}));
  frames(2);  // and the scene plays
  EXPECT_TRUE(platform.errors().empty());
}

TEST_F(SceneReferences, ResolveByPathRelativePathIdAndLongLivedObjects) {
  Rec::act("Keeper:onCreate", [](Rec& r) { r.keep(); });
  load(R"({"objects": [{"name": "Keeper", "components": [{"type": "Rec"}]}]})");
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec", "fields": {"peer": "B/Deep", "buddy": "#later"}}],
     "children": [{"name": "Kid", "components": [{"type": "Rec",
                   "fields": {"peer": "../Twin", "buddy": "."}}]},
                  {"name": "Twin", "components": [{"type": "Rec", "fields": {"peer": ".."}}]}]},
    {"name": "B", "children": [{"name": "Deep", "id": "later",
                                "components": [{"type": "Rec", "fields": {"peer": "Keeper"}}]}]}
  ]})");
  SceneObject* deep = engine.find("B/Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(rec("A").peer.get(), deep);
  EXPECT_EQ(&rec("A").buddy->object(), deep) << "ids resolve to objects later in the file";
  EXPECT_EQ(rec("A/Kid").peer.get(), engine.find("A/Twin"));
  EXPECT_EQ(&rec("A/Kid").buddy->object(), engine.find("A/Kid"));
  EXPECT_EQ(rec("A/Twin").peer.get(), engine.find("A")) << "the parent";
  EXPECT_EQ(rec("B/Deep").peer.get(), engine.find("Keeper")) << "long-lived objects resolve too";
  EXPECT_TRUE(platform.lines.empty()) << platform.lines.front();
}

TEST_F(SceneReferences, IncludesInsertTheirObjectsWithTheirOwnOverrides) {
  engine.replaceScene(engine::loadSceneFile(fixtures() / "garage.json"));
  std::vector<std::string> names;
  for (auto* r : engine.roots()) names.push_back(r->name);
  EXPECT_EQ(names, (std::vector<std::string>{"CarA", "CarB", "Driver"}));

  SceneObject* a = engine.find("CarA");
  SceneObject* b = engine.find("CarB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->transform().localPosition(), glm::vec3(4, 0, 0));
  EXPECT_EQ(b->transform().localPosition(), glm::vec3(0, 0, 2)) << "the car's own place stays";
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(a->find("Body")->tag, "car");

  // A relative reference inside the included file points into each copy.
  EXPECT_EQ(rec("CarA").peer.get(), engine.find("CarA/Body"));
  EXPECT_EQ(rec("CarB").peer.get(), engine.find("CarB/Body"));
  EXPECT_EQ(rec("Driver").peer.get(), engine.find("CarB/Body"));
  EXPECT_EQ(rec("CarA").number, 7);
  EXPECT_TRUE(platform.lines.empty()) << platform.lines.front();
  EXPECT_EQ(take(), (Lines{"CarA:onCreate", "Driver:onCreate", "CarA:onEnable", "Driver:onEnable"}))
      << "the switched-off copy waits for its switch";
}

// A prefab placed twice: each copy gets its own field values from its include entry, the rest
// from the prefab; the "generated" note a tool leaves in a file changes nothing.
TEST_F(SceneReferences, AnIncludeSetsTheFieldsOfItsCopy) {
  const testsupport::TempFolder folder;
  const fs::path dir = folder / "include_fields";
  fs::create_directories(dir);
  std::ofstream(dir / "part.json") << R"({"generated": "by a tool, do not edit", "objects": [
    {"name": "Part", "components": [{"type": "Rec", "fields": {"peer": "./Body", "number": 7,
                                                               "note": "prefab"}}],
     "children": [{"name": "Body"}]}]})";
  std::ofstream(dir / "scene.json") << R"({"scene": "S", "generated": "by hand, really",
    "objects": [{"name": "Street", "children": [
      {"include": "part.json", "name": "Placed",
       "fields": {"Rec": {"number": 9, "peer": "../Target", "buddy": "../Plain"}}},
      {"include": "part.json", "name": "Plain"},
      {"include": "part.json", "name": "Lost", "fields": {"Rec": {"peer": "Nowhere"}}},
      {"name": "Target"}]}]})";
  engine.replaceScene(engine::loadSceneFile(dir / "scene.json"));
  EXPECT_EQ(rec("Street/Placed").number, 9);
  EXPECT_EQ(rec("Street/Placed").peer.get(), engine.find("Street/Target"));
  ASSERT_TRUE(rec("Street/Placed").buddy.alive());
  EXPECT_EQ(&rec("Street/Placed").buddy->object(), engine.find("Street/Plain"));
  EXPECT_EQ(rec("Street/Placed").note, "prefab")
      << "fields the entry leaves alone keep the prefab's";
  EXPECT_EQ(rec("Street/Plain").number, 7) << "another copy is untouched";
  EXPECT_EQ(rec("Street/Plain").peer.get(), engine.find("Street/Plain/Body"));
  // A reference that the entry gets wrong is reported at the entry, where it is fixed.
  EXPECT_EQ(
      platform.lines,
      (Lines{"[scene] " + (dir / "scene.json").string() +
             ": /objects/0/children/2/fields/Rec: field 'peer' refers to 'Nowhere', which does not "
             "exist"}));
}

// A loader that chooses which deferred includes get built: those its field "pick" names.
class Picker : public engine::Script {
  TAXI_COMPONENT(Picker)

 public:
  engine::Array<engine::Ref<engine::SceneObject>> pick;
};
TAXI_DESCRIBE(Picker) {
  d.field("pick", &Picker::pick);
  d.choosesIncludes([](const nlohmann::json& fields, engine::Engine&) {
    std::vector<std::string> refs;
    for (auto& r : fields.value("pick", nlohmann::json::array()))
      refs.push_back(r.get<std::string>());
    return refs;
  });
}

class DeferredIncludes : public CoreTest {
 protected:
  DeferredIncludes() {
    engine::types().add<Picker>();
    fs::create_directories(dir_);
    for (const char* level : {"one", "two"})
      write(level, std::string(R"({"objects": [{"name": "Root", "components": [)") +
                       R"({"type": "Rec", "fields": {"note": ")" + level +
                       R"(", "peer": "./Start"}}], "children": [{"name": "Start"}]}]})");
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / (name + ".json"), std::ios::binary) << text;
  }
  // Two deferred levels, the loader choosing `pick`, and a script pointing into both.
  void loadPicking(const std::string& pick) {
    write("scene", R"({"objects": [
      {"name": "Loader", "components": [{"type": "Picker", "fields": {"pick": )" +
                       pick + R"(}}]},
      {"name": "Watcher", "components": [{"type": "Rec", "fields": {
        "peer": "Levels/L2/Start", "buddy": "Levels/L1/Start"}}]},
      {"name": "Levels", "children": [
        {"include": "one.json", "name": "L1", "active": false, "deferred": true},
        {"include": "two.json", "name": "L2", "active": false, "deferred": true,
         "transform": {"position": [5, 0, 0]}}]}]})");
    engine.replaceScene(engine::loadSceneFile(dir_ / "scene.json"));
  }
  const testsupport::TempFolder folder_;
  const fs::path dir_ = folder_ / "deferred";
};

TEST_F(DeferredIncludes, OnlyTheChosenOneIsReadAndBuiltAndReferencesIntoItBind) {
  write("one", "{ not even JSON");  // never read: it is not chosen
  loadPicking(R"(["Levels/L2"])");
  SceneObject* l1 = engine.find("Levels/L1");
  SceneObject* l2 = engine.find("Levels/L2");
  ASSERT_TRUE(l1 && l2) << "both keep their names, so references to them bind";
  EXPECT_TRUE(l1->children().empty());
  EXPECT_EQ(l1->components().size(), engine.find("Levels")->components().size())
      << "as bare as a plain group";
  EXPECT_FALSE(l1->activeSelf());
  ASSERT_NE(engine.find("Levels/L2/Start"), nullptr);
  EXPECT_EQ(rec("Levels/L2").note, "two");
  EXPECT_FALSE(l2->activeSelf()) << "the include's own flag, for the loader to switch";
  EXPECT_EQ(l2->transform().localPosition(), glm::vec3(5, 0, 0));
  EXPECT_EQ(rec("Levels/L2").peer.get(), engine.find("Levels/L2/Start"));
  EXPECT_EQ(rec("Watcher").peer.get(), engine.find("Levels/L2/Start"))
      << "a reference from outside into the chosen include";
  EXPECT_FALSE(rec("Watcher").buddy.alive()) << "what the unread include would hold";
  // A reference into an include left unread is not a fault of the file: no warning.
  EXPECT_TRUE(platform.lines.empty()) << platform.lines.front();
  // The chosen include's scripts wake with the rest once it is switched on.
  take();
  l2->setActive(true);
  EXPECT_EQ(take(), (Lines{"L2:onCreate", "L2:onEnable"}));
}

TEST_F(DeferredIncludes, AFaultInTheChosenFileRefusesItWithItsPathAndPlace) {
  write("two", R"({"objects": [{"name": "Root", "transform": {"scale": 1e999}}]})");
  try {
    loadPicking(R"(["Levels/L2"])");
    FAIL() << "the chosen file was accepted";
  } catch (const engine::SceneFileError& e) {
    EXPECT_EQ(
        std::string(e.what()).rfind(
            (dir_ / "two.json").string() + ": /objects/0/transform/scale: number out of range", 0),
        0u)
        << e.what();
  }
}

TEST_F(DeferredIncludes, NoneChosenLeavesEmptyObjectsAndAChoiceOutsideThemIsIgnored) {
  loadPicking(R"(["Watcher", "Levels/L9"])");
  EXPECT_TRUE(engine.find("Levels/L1")->children().empty());
  EXPECT_TRUE(engine.find("Levels/L2")->children().empty());
  EXPECT_FALSE(rec("Watcher").peer.alive());
  // The field's own load says what it names does not exist; the choice itself says nothing more.
  EXPECT_EQ(platform.lines,
            (Lines{"[scene] " + (dir_ / "scene.json").string() +
                   ": /objects/0/components/0: field 'pick' refers to 'Levels/L9', which does "
                   "not exist"}));
}

}  // namespace
}  // namespace coretest
