// The lifecycle of scripts (creation, scene start, enable/disable, frames) and the order of the
// steps of one frame, as docs/frame-order.md writes them down.
#include <atomic>
#include <thread>

#include "tests/engine/core_support.h"

namespace coretest {
namespace {

using engine::SceneObject;

class Lifecycle : public CoreTest {};

TEST_F(Lifecycle, LoadedSceneCreatesAllThenEnablesAllThenStartsBeforeFirstFrame) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec", "fields": {"note": "from the file"}}],
     "children": [{"name": "B", "components": [{"type": "Rec"}]}]},
    {"name": "C", "components": [{"type": "Rec"}]}
  ]})");
  EXPECT_EQ(take(), (Lines{"A:onCreate", "B:onCreate", "C:onCreate", "A:onEnable", "B:onEnable",
                           "C:onEnable"}));
  EXPECT_EQ(rec("A").noteAtCreate, "from the file");  // fields are in before onCreate

  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onSceneStart", "B:onSceneStart", "C:onSceneStart", "A:onFrame",
                           "B:onFrame", "C:onFrame"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame", "B:onFrame", "C:onFrame"}));
}

TEST_F(Lifecycle, ObjectStoredOffIsCreatedAndEnabledInsideSetActiveAndStartsBeforeItsNextFrame) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec"}]},
    {"name": "D", "active": false, "components": [{"type": "Rec"}],
     "children": [{"name": "E", "components": [{"type": "Rec"}]},
                  {"name": "F", "active": false, "components": [{"type": "Rec"}]}]}
  ]})");
  EXPECT_EQ(take(), (Lines{"A:onCreate", "A:onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onSceneStart", "A:onFrame"}));

  // Switched on from A's frame: D comes after A in scene order, yet gets no frame before its start.
  Rec::act("A:onFrame", [](Rec& r) {
    note("D on");
    r.object().engine().find("D")->setActive(true);
    note("D on returned");
  });
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame", "D on", "D:onCreate", "E:onCreate", "D:onEnable",
                           "E:onEnable", "D on returned"}));
  Rec::clearActions();
  frames(1);
  EXPECT_EQ(take(),
            (Lines{"D:onSceneStart", "E:onSceneStart", "A:onFrame", "D:onFrame", "E:onFrame"}));

  // Off and on again: disables and enables only, no second creation or start.
  SceneObject& d = *engine.find("D");
  d.setActive(false);
  EXPECT_EQ(take(), (Lines{"D:onDisable", "E:onDisable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame"}));
  d.setActive(true);
  EXPECT_EQ(take(), (Lines{"D:onEnable", "E:onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame", "D:onFrame", "E:onFrame"}));

  // A child stored off under a parent that is on now.
  engine.find("D/F")->setActive(true);
  EXPECT_EQ(take(), (Lines{"F:onCreate", "F:onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"F:onSceneStart", "A:onFrame", "D:onFrame", "E:onFrame", "F:onFrame"}));

  // Switching the parent off silences the whole subtree; a child's own flag survives.
  d.setActive(false);
  EXPECT_EQ(take(), (Lines{"D:onDisable", "E:onDisable", "F:onDisable"}));
  EXPECT_TRUE(engine.find("D/F")->activeSelf());
  EXPECT_FALSE(engine.find("D/F")->activeInHierarchy());
}

TEST_F(Lifecycle, ScriptStoredDisabledIsCreatedWithItsObjectAndStartsWhenFirstEnabled) {
  load(R"({"objects": [
    {"name": "G", "components": [{"type": "Rec", "enabled": false}]},
    {"name": "H", "active": false, "components": [{"type": "Rec", "enabled": false}]}
  ]})");
  EXPECT_EQ(take(), (Lines{"G:onCreate"}));
  frames(2);
  EXPECT_EQ(take(), Lines{});

  Rec& g = rec("G");
  EXPECT_FALSE(g.activeAndEnabled());
  g.setEnabled(true);
  EXPECT_EQ(take(), (Lines{"G:onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"G:onSceneStart", "G:onFrame"}));
  g.setEnabled(false);
  EXPECT_EQ(take(), (Lines{"G:onDisable"}));
  frames(1);
  EXPECT_EQ(take(), Lines{});
  g.setEnabled(true);
  frames(1);
  EXPECT_EQ(take(), (Lines{"G:onEnable", "G:onFrame"}));

  // A disabled script on an object stored off: created when the object is switched on, no more.
  engine.find("H")->setActive(true);
  EXPECT_EQ(take(), (Lines{"H:onCreate"}));

  // Enabled and disabled again before any frame: no start until it is enabled at a frame.
  Rec& h = rec("H");
  h.setEnabled(true);
  h.setEnabled(false);
  frames(1);
  EXPECT_EQ(take(), (Lines{"H:onEnable", "H:onDisable", "G:onFrame"}));
  h.setEnabled(true);
  frames(1);
  EXPECT_EQ(take(), (Lines{"H:onEnable", "H:onSceneStart", "G:onFrame", "H:onFrame"}));
}

TEST_F(Lifecycle, ComponentsAndChildrenAddedInPlayAreCreatedAndEnabledAtOnce) {
  load(R"({"objects": [{"name": "A", "components": [{"type": "Rec"}]}]})");
  frames(1);
  take();
  SceneObject& kid = engine.createObject("Kid", engine.find("A"));
  kid.addComponent<Rec>();
  EXPECT_EQ(take(), (Lines{"Kid:onCreate", "Kid:onEnable"}));
  frames(1);
  EXPECT_EQ(take(), (Lines{"Kid:onSceneStart", "A:onFrame", "Kid:onFrame"}));

  kid.destroy();
  EXPECT_EQ(take(), (Lines{"Kid:onDisable"}));
  EXPECT_EQ(engine.find("A/Kid"), nullptr);
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame"}));
}

// The frame step walks the scripts live as it begins: whatever a frame switches on, adds or
// destroys is seen from the next frame on, in scene order, and what it destroys is never called.
TEST_F(Lifecycle, ChangesMadeDuringTheFrameStepShowFromTheNextFrameInSceneOrder) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec"}]},
    {"name": "B", "components": [{"type": "Rec"}]},
    {"name": "C", "components": [{"type": "Rec"}]},
    {"name": "G", "components": [{"type": "Rec"}]}
  ]})");
  frames(1);
  rec("G").setEnabled(false);  // started already: its enable below brings no second start
  take();

  Rec::act("A:onFrame", [](Rec& a) {
    auto& e = a.object().engine();
    e.find("C")->destroy();
    static_cast<Rec*>(e.find("G")->findComponent("Rec"))->setEnabled(true);
    e.createObject("Kid", e.find("B")).addComponent<Rec>();
  });
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame", "C:onDisable", "G:onEnable", "Kid:onCreate", "Kid:onEnable",
                           "B:onFrame"}));
  Rec::clearActions();
  frames(1);
  EXPECT_EQ(take(),
            (Lines{"Kid:onSceneStart", "A:onFrame", "B:onFrame", "Kid:onFrame", "G:onFrame"}));
}

// Keeping an object across scenes moves it to the front of the frame and focus order at once.
TEST_F(Lifecycle, AnObjectKeptAcrossScenesInPlayComesFirstFromTheNextFrame) {
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec"}]},
    {"name": "B", "components": [{"type": "Rec"}], "children": [
      {"name": "B2", "components": [{"type": "Rec"}]}]}
  ]})");
  frames(1);
  take();
  Rec::act("B2:onFrame", [](Rec& r) { r.keep(); });
  frames(1);
  EXPECT_EQ(take(), (Lines{"A:onFrame", "B:onFrame", "B2:onFrame"}));
  Rec::clearActions();
  engine.queueFocus(false);
  frames(1);
  EXPECT_EQ(take(), (Lines{"B2:onFocus", "A:onFocus", "B:onFocus", "B2:onFrame", "A:onFrame",
                           "B:onFrame"}));
}

// One frame with every step busy, and the frame after it, which applies a background load first.
TEST_F(Lifecycle, OneFrameRunsItsStepsInTheDocumentedOrder) {
  RecModule module;
  engine.addModule(&module);
  engine.setSceneList({{"Next", fixtures() / "next.json"}});
  Rec::act("K:onCreate", [](Rec& r) { r.keep(); });
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec"}]},
    {"name": "B", "components": [{"type": "Rec"}]},
    {"name": "L", "active": false, "components": [{"type": "Rec"}]},
    {"name": "K", "components": [{"type": "Rec"}]}
  ]})");
  frames(1, 1.0 / 60);
  take();

  engine.postToMain([] { note("posted"); });
  engine.queueFocus(false);
  rec("B").later(&Rec::beta, 0);
  rec("A").later(&Rec::alpha, 0);
  rec("B").run(ticker("routine"));
  engine.find("L")->setActive(true);
  engine.loadScene("Next");
  EXPECT_EQ(take(), (Lines{"routine@1", "L:onCreate", "L:onEnable"}));

  engine.runFrame(1.0 / 30);  // two fixed steps
  EXPECT_EQ(take(), (Lines{
                        "posted",                                                     // (1)
                        "K:onFocus",      "A:onFocus",   "B:onFocus",   "L:onFocus",  // (1)
                        "fixed",          "fixed",                                    // (2)
                        "L:onSceneStart",                                             // (3)
                        "K:onFrame",      "A:onFrame",   "B:onFrame",   "L:onFrame",  // (4)
                        "B:beta",         "A:alpha",                                  // (5)
                        "routine@2",                                                  // (5)
                        "late",                                                       // (6)
                        "A:onDisable",    "B:onDisable", "L:onDisable", "replaced",   // (7)
                        "N:onCreate",     "N:onEnable",                               // (7)
                        "render",                                                     // (8)
                    }));
  EXPECT_EQ(engine.sceneName(), "Next");

  engine.loadSceneInBackground("Next");
  engine.postToMain([] { note("posted"); });
  engine.runFrame(1.0 / 60);
  EXPECT_EQ(take(), (Lines{"N:onDisable", "replaced", "N:onCreate", "N:onEnable",  // load
                           "posted", "fixed", "N:onSceneStart", "K:onFrame", "N:onFrame", "late",
                           "render"}));
  engine.removeModule(&module);
}

TEST_F(Lifecycle, PostToMainRunsOnTheMainThreadAtTheNextFrame) {
  load(R"({"objects": [{"name": "A", "components": [{"type": "Rec"}]}]})");
  frames(1);
  take();

  const auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::thread worker([&] {
    engine.postToMain([&] {
      ranOn = std::this_thread::get_id();
      note("posted");
      // Work posted by posted work waits for the frame after.
      engine.postToMain([] { note("posted again"); });
    });
  });
  worker.join();
  EXPECT_EQ(take(), Lines{});
  frames(1);
  EXPECT_EQ(take(), (Lines{"posted", "A:onFrame"}));
  EXPECT_EQ(ranOn, mainThread);
  frames(1);
  EXPECT_EQ(take(), (Lines{"posted again", "A:onFrame"}));

  // Many threads posting while frames run: everything arrives, once, on the main thread.
  constexpr int perThread = 500;
  std::atomic<int> ran{0}, offMain{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < perThread; ++i)
        engine.postToMain([&] {
          ran.fetch_add(1);
          if (std::this_thread::get_id() != mainThread) offMain.fetch_add(1);
        });
    });
  // Frames run while the posters post; the bound only stops a lost call from spinning forever.
  for (int i = 0; i < 1000000 && ran.load() < 3 * perThread; ++i) engine.runFrame(0.25);
  for (auto& p : posters) p.join();
  engine.runFrame(0.25);
  EXPECT_EQ(ran.load(), 3 * perThread);
  EXPECT_EQ(offMain.load(), 0);
}

}  // namespace
}  // namespace coretest
