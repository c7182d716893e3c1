// Scene replacement: what the old scene takes with it, when a background load lands, and the
// long-lived objects that outlive every scene.
#include <algorithm>
#include <functional>

#include "engine/core/Describe.h"
#include "tests/engine/core_support.h"

namespace coretest {
namespace {

// The long-lived service pattern: the first copy registers and stays; a copy that comes with a
// later load of its scene removes itself.
class CoreService : public engine::Script {
  TAXI_COMPONENT(CoreService)

 public:
  static inline engine::Ref<CoreService> instance;

  void onCreate() override {
    coretest::note(object().name + ":service onCreate");
    if (!claimSingleton(instance)) return;
    schedule(&CoreService::ping, 1.0);
    startRoutine(ticker("service"));
  }
  void onEnable() override { coretest::note(object().name + ":service onEnable"); }
  void ping() { coretest::note("service:ping"); }
};
TAXI_DESCRIBE(CoreService) {}

bool has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
int position(const Lines& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

class Scenes : public CoreTest {
 protected:
  void SetUp() override {
    engine::types().add<CoreService>();
    CoreService::instance.reset();
    engine.setSceneList(
        {{"First", fixtures() / "first.json"}, {"Second", fixtures() / "second.json"}});
  }
  void TearDown() override { CoreService::instance.reset(); }

  // The walker's scene start (frame 1) leaves a delayed call due in frame 3 and a routine behind.
  void startFirst() {
    Rec::act("Walker:onSceneStart", [](Rec& r) {
      r.later(&Rec::alpha, 0.5);
      r.run(ticker("walker"));
    });
    engine.start("First");
  }
  std::vector<Lines> perFrame(int n) {
    std::vector<Lines> out;
    for (int i = 0; i < n; ++i) {
      engine.runFrame(0.25);
      out.push_back(take());
    }
    return out;
  }
};

struct LoadCase {
  const char* name;
  std::function<void(engine::Engine&)> request;
  bool background;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SceneLoads : public Scenes, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SceneLoads, OldScenesCallsAndRoutinesNeverRunAfterTheReplacement) {
  startFirst();
  EXPECT_EQ(take(), (Lines{"Keeper:service onCreate", "service@0", "Walker:onCreate",
                           "Keeper:service onEnable", "Walker:onEnable"}));
  EXPECT_EQ(engine.roots().front()->name, "Keeper");  // long-lived objects come first
  engine.runFrame(0.25);
  take();

  // The old scene is freed before the new one is built: a level and the next one never take
  // memory at the same time, the peak of a session's loads.
  std::weak_ptr<engine::SceneObject> walker = engine.find("Walker")->shared_from_this();
  bool walkerGoneAtGuest = false;
  // Asked for from a script's frame, as the game does.
  Rec::act("Walker:onFrame", [this, &walker, &walkerGoneAtGuest](Rec&) {
    Rec::clearActions();
    Rec::act("Guest:onCreate", [&](Rec&) { walkerGoneAtGuest = walker.expired(); });
    GetParam().request(engine);
  });
  engine.runFrame(0.25);  // frame 2
  Lines frame2 = take();
  // The rest of the asking frame belongs to the old scene.
  EXPECT_TRUE(has(frame2, "walker@2"));
  if (GetParam().background) {
    EXPECT_FALSE(has(frame2, "Guest:onCreate"));
    EXPECT_EQ(engine.sceneName(), "First") << "the current scene runs until the next frame";
    EXPECT_TRUE(engine.sceneChangePending());
    EXPECT_NE(engine.find("Walker"), nullptr);
  } else {
    // Step 7: after the routines of the frame, before the frame ends.
    EXPECT_GT(position(frame2, "Guest:onCreate"), position(frame2, "walker@2"));
    EXPECT_EQ(engine.sceneName(), "Second");
  }

  auto later = perFrame(4);  // frames 3..6: the walker's call would have been due in frame 3
  if (GetParam().background) {
    // Replaced as frame 3 begins, before anything else of that frame.
    ASSERT_GE(later[0].size(), 3u);
    EXPECT_EQ(std::vector<std::string>(later[0].begin(), later[0].begin() + 3),
              (Lines{"Walker:onDisable", "Guest:onCreate", "Guest:onEnable"}));
  }
  EXPECT_EQ(engine.sceneName(), "Second");
  EXPECT_FALSE(engine.sceneChangePending());
  EXPECT_EQ(engine.loadProgress(), 1.f);
  EXPECT_EQ(engine.find("Walker"), nullptr);
  EXPECT_TRUE(walkerGoneAtGuest)
      << "the old scene's objects were still held as the new one was built";
  for (auto& frame : later)
    for (auto& line : frame) {
      EXPECT_EQ(line.find("walker"), std::string::npos) << line;
      EXPECT_NE(line, "Walker:alpha");
    }

  // The long-lived service kept its routine and its delayed call (due at 1 s, frame 4).
  EXPECT_NE(engine.find("Keeper"), nullptr);
  EXPECT_TRUE(has(later[0], "service@3"));
  EXPECT_TRUE(has(later[3], "service@6"));
  EXPECT_TRUE(has(later[1], "service:ping"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoads,
    ::testing::Values(LoadCase{"ByName", [](engine::Engine& e) { e.loadScene("Second"); }, false},
                      LoadCase{"ByPosition", [](engine::Engine& e) { e.loadScene(1); }, false},
                      LoadCase{"InBackgroundByName",
                               [](engine::Engine& e) { e.loadSceneInBackground("Second"); }, true},
                      LoadCase{"InBackgroundByPosition",
                               [](engine::Engine& e) { e.loadSceneInBackground(1); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, SecondCopyOfALongLivedServiceRemovesItselfWhenItsSceneLoadsAgain) {
  startFirst();
  CoreService* first = CoreService::instance.get();
  engine.runFrame(0.25);
  engine.loadScene("Second");
  engine.runFrame(0.25);
  take();

  engine.loadScene(0);  // First again, with its own copy of the service
  engine.runFrame(0.25);
  Lines reload = take();
  EXPECT_TRUE(has(reload, "Keeper:service onCreate"));
  EXPECT_FALSE(has(reload, "Keeper:service onEnable")) << "the copy went before its enable";
  EXPECT_TRUE(has(reload, "Walker:onCreate"));

  EXPECT_EQ(CoreService::instance.get(), first);
  EXPECT_EQ(engine.findComponents("CoreService", false).size(), 1u);
  std::vector<std::string> names;
  for (auto* r : engine.roots()) names.push_back(r->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Keeper", "Walker"}));

  Lines after;
  for (auto& f : perFrame(2)) after.insert(after.end(), f.begin(), f.end());
  EXPECT_TRUE(has(after, "service@5")) << "the first copy's routine runs on";
  EXPECT_TRUE(has(after, "walker@5"));
}

TEST_F(Scenes, ACopyCreatedAfterTheFirstServiceWasDestroyedTakesItsPlace) {
  startFirst();
  engine.runFrame(0.25);
  CoreService::instance->object().destroy();
  engine.runFrame(0.25);
  ASSERT_FALSE(CoreService::instance.alive());

  engine.loadScene(0);  // First again: its copy finds no live service and registers
  engine.runFrame(0.25);
  ASSERT_TRUE(CoreService::instance.alive());
  CoreService* second = CoreService::instance.get();
  engine.loadScene("Second");
  engine.runFrame(0.25);
  EXPECT_EQ(CoreService::instance.get(), second) << "and lives across the next load";
  EXPECT_EQ(engine.findComponents("CoreService", false).size(), 1u);
  take();
  engine.runFrame(0.25);
  const Lines frame = take();
  EXPECT_TRUE(std::any_of(frame.begin(), frame.end(), [](const std::string& l) {
    return l.rfind("service@", 0) == 0;
  })) << "its routine runs on";
}

TEST_F(Scenes, AskingForAMissingSceneFailsAtOnce) {
  EXPECT_THROW(engine.start("Nowhere"), engine::SceneFileError);
  EXPECT_THROW(engine.loadScene("Nowhere"), engine::ScriptError);
  EXPECT_THROW(engine.loadScene(2), engine::ScriptError);
  EXPECT_THROW(engine.loadScene(-1), engine::ScriptError);
  EXPECT_THROW(engine.loadSceneInBackground(7), engine::ScriptError);
  EXPECT_FALSE(engine.sceneChangePending());
}

TEST_F(Scenes, ABrokenSceneFileStopsTheLoadWithItsPath) {
  engine.setSceneList(
      {{"First", fixtures() / "first.json"}, {"Broken", fixtures() / "does-not-exist.json"}});
  startFirst();
  engine.loadSceneInBackground("Broken");
  try {
    engine.runFrame(0.25);
    ADD_FAILURE() << "the load went through";
  } catch (const engine::SceneFileError& e) {
    EXPECT_NE(std::string(e.what()).find("does-not-exist.json"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace coretest
