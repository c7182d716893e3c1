// Delayed calls, timed routines, the time scale and fixed steps.
#include <memory>
#include <string>

#include "engine/core/Describe.h"
#include "engine/core/Type.h"
#include "tests/engine/core_support.h"

namespace coretest {
namespace {

using engine::Routine;
using engine::WaitAwaiter;

std::string frameNo() { return std::to_string(engine::Engine::current().time().frame); }

// Writes label:begin, waits once, writes label:end@frame.
Routine waiter(WaitAwaiter wait, std::string label) {
  note(label + ":begin");
  co_await wait;
  note(label + ":end@" + frameNo());
}

// Sets *gone when the routine's frame is destroyed, so a test sees that a stopped routine is
// really freed and not just never resumed.
struct Sentinel {
  std::shared_ptr<bool> gone;  // shared: the engine may free the frame after the test's locals
  ~Sentinel() { *gone = true; }
};

Routine guardedTicker(std::shared_ptr<bool> gone, std::string label) {
  Sentinel s{gone};
  for (;;) {
    note(label + "@" + frameNo());
    co_await engine::nextFrame();
  }
}

// The walk: one step, then two frames of rest.
Routine walk(std::string label, int steps) {
  for (int i = 0; i < steps; ++i) {
    note(label + "@" + frameNo());
    co_await engine::nextFrame();
    co_await engine::nextFrame();
  }
}

class Calls : public CoreTest {
 protected:
  void SetUp() override {
    load(R"({"objects": [
      {"name": "P", "components": [{"type": "Rec"}],
       "children": [{"name": "A", "components": [{"type": "Rec"}]}]},
      {"name": "B", "components": [{"type": "Rec"}]}
    ]})");
    // Frames are recorded separately; these tests look at calls and routines only.
    for (auto& o : {"P", "P/A", "B"}) rec(o).setEnabled(false);
    take();
  }
  Rec& a() { return rec("P/A"); }
  Rec& b() { return rec("B"); }
  // Runs n frames and gives what each wrote.
  std::vector<Lines> perFrame(int n, double dt = 0.25) {
    std::vector<Lines> out;
    for (int i = 0; i < n; ++i) {
      engine.runFrame(dt);
      out.push_back(take());
    }
    return out;
  }
};

// ---------------------------------------------------------------- delayed calls

struct Scheduled {
  char who;  // 'A' or 'B'
  void (Rec::*op)();
  double delay;
};

struct DelayCase {
  const char* name;
  std::vector<Scheduled> calls;
  std::vector<Lines> frames;  // what each frame of 0.25 s runs
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class DelayedCalls : public Calls, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayedCalls, RunInSchedulingOrderWhenDueInTheSameFrame) {
  for (auto& c : GetParam().calls) (c.who == 'A' ? a() : b()).later(c.op, c.delay);
  EXPECT_EQ(perFrame(static_cast<int>(GetParam().frames.size())), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DelayedCalls,
    ::testing::Values(
        // Different delays falling due in one frame: the order they were asked for, not due order.
        DelayCase{"SameFrame",
                  {{'A', &Rec::alpha, 0.5}, {'B', &Rec::beta, 0.3}, {'A', &Rec::gamma, 0.4}},
                  {{}, {"A:alpha", "B:beta", "A:gamma"}}},
        DelayCase{"EachInItsOwnFrame",
                  {{'A', &Rec::alpha, 0.75}, {'B', &Rec::beta, 0.25}, {'A', &Rec::gamma, 0.5}},
                  {{"B:beta"}, {"A:gamma"}, {"A:alpha"}}},
        // Due exactly at a frame's time runs in that frame; just after waits for the next.
        DelayCase{"AtOrAfter",
                  {{'A', &Rec::alpha, 0.5}, {'B', &Rec::beta, 0.5000001}, {'A', &Rec::gamma, 0}},
                  {{"A:gamma"}, {"A:alpha"}, {"B:beta"}}},
        DelayCase{"NegativeIsNow", {{'B', &Rec::beta, -3}}, {{"B:beta"}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calls, CallScheduledByADelayedCallWaitsForALaterFrame) {
  Rec::act("A:alpha", [](Rec& r) { r.later(&Rec::beta, 0); });
  a().later(&Rec::alpha, 0);
  EXPECT_EQ(perFrame(2), (std::vector<Lines>{{"A:alpha"}, {"A:beta"}}));
}

TEST_F(Calls, DelayedCallsKeepRunningWhileTheObjectIsSwitchedOff) {
  a().later(&Rec::alpha, 0.25);
  b().later(&Rec::beta, 0.5);
  engine.find("P")->setActive(false);  // A goes off with its parent
  engine.find("B")->setActive(false);
  EXPECT_EQ(perFrame(2), (std::vector<Lines>{{"A:alpha"}, {"B:beta"}}));
}

TEST_F(Calls, DelayedCallsDieWithTheirObject) {
  a().later(&Rec::alpha, 0.25);
  b().later(&Rec::beta, 0.25);
  b().later(&Rec::gamma, 0.5);
  engine.find("P")->destroy();  // A dies with its parent
  EXPECT_EQ(perFrame(1), (std::vector<Lines>{{"B:beta"}}));

  // Destroyed by a call due in the same frame: the later ones of that object are dropped.
  Rec::act("B:alpha", [](Rec& r) { r.object().destroy(); });
  b().later(&Rec::alpha, 0.25);
  b().later(&Rec::beta, 0.25);
  EXPECT_EQ(perFrame(2), (std::vector<Lines>{{"B:gamma", "B:alpha"}, {}}));
}

TEST_F(Calls, CancelScheduledDropsOnlyThatScriptsCalls) {
  a().later(&Rec::alpha, 0.25);
  b().later(&Rec::beta, 0.25);
  a().cancelAll();
  EXPECT_EQ(perFrame(1), (std::vector<Lines>{{"B:beta"}}));
}

// ---------------------------------------------------------------- operations that answer

// Checks a button may run: each answers something, which whoever runs the operation drops.
// One is inherited, as a script's base class may offer checks of its own.
class AnswersBase : public engine::Script {
 public:
  bool online() {
    note("online");
    return true;
  }
};

class Answers : public AnswersBase {
  TAXI_COMPONENT(Answers)
 public:
  int count(int n) {
    note("count " + std::to_string(n));
    return n;
  }
  double scale(float f) {
    note("scale " + std::to_string(static_cast<int>(f * 10)));
    return f;
  }
  std::string flag(bool b) {
    note(b ? "flag on" : "flag off");
    return "flag";
  }
  [[nodiscard]] bool named(std::string s) {
    note("named " + s);
    return !s.empty();
  }
  void plain() { note("plain"); }
};
TAXI_DESCRIBE(Answers) {
  d.op("online", &Answers::online);
  d.op("count", &Answers::count);
  d.op("scale", &Answers::scale);
  d.op("flag", &Answers::flag);
  d.op("named", &Answers::named);
  d.op("plain", &Answers::plain);
}

TEST(OperationsThatAnswer, BindLikeTheOthersAndRunWithTheAnswerDropped) {
  struct Case {
    const char* op;
    engine::ArgKind kind;
    engine::json arg;  // as a button's scene entry gives it
    const char* ran;
  } cases[] = {
      {"online", engine::ArgKind::none, nullptr, "online"},
      {"count", engine::ArgKind::integer, 3, "count 3"},
      {"scale", engine::ArgKind::real, 0.5, "scale 5"},
      {"flag", engine::ArgKind::boolean, true, "flag on"},
      {"named", engine::ArgKind::text, "car2", "named car2"},
      {"plain", engine::ArgKind::none, nullptr, "plain"},
  };
  Answers answers;
  take();
  for (auto& c : cases) {
    SCOPED_TRACE(c.op);
    const engine::OpInfo* op = Answers::staticType().op(c.op);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->arg, c.kind);
    engine::OpArg arg;
    ASSERT_EQ(engine::OpArg::fromJson(c.arg, c.kind, arg), std::nullopt);
    op->invoke(answers, arg);
    EXPECT_EQ(take(), Lines{c.ran});
  }
}

// A driver's word for an operation's argument keeps to what the operation takes: an int or a
// float, never a value that wraps or turns infinite on the way in.
TEST(OperationArguments, WordsOutsideTheArgumentsTypeAreRefused) {
  using engine::ArgKind;
  struct Case {
    const char* word;
    ArgKind kind;
    bool accepted;
  } cases[] = {
      {"2147483647", ArgKind::integer, true},
      {"-2147483648", ArgKind::integer, true},
      {"2147483648", ArgKind::integer, false},
      {"-2147483649", ArgKind::integer, false},
      {"99999999999999999999", ArgKind::integer, false},
      {"3.4e38", ArgKind::real, true},
      {"1e39", ArgKind::real, false},
      {"-1e300", ArgKind::real, false},
      {"1e400", ArgKind::real, false},
      {"nan", ArgKind::real, false},
      {"inf", ArgKind::real, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    engine::OpArg arg;
    EXPECT_EQ(engine::OpArg::fromWord(c.word, c.kind, arg) == std::nullopt, c.accepted);
  }
}

// ---------------------------------------------------------------- routines

TEST_F(Calls, RoutineRunsAtOnceUpToItsFirstWait) {
  a().run(waiter(engine::nextFrame(), "r"));
  EXPECT_EQ(take(), (Lines{"r:begin"}));
  EXPECT_EQ(perFrame(2), (std::vector<Lines>{{"r:end@1"}, {}}));
}

struct WaitCase {
  const char* name;
  WaitAwaiter wait;
  double timeScale;
  uint64_t startFrame;  // 0: before any frame; n: from a script's frame n
  uint64_t endFrame;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class RoutineWaits : public Calls, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, EndAtTheFirstFrameAtOrAfterTheirMoment) {
  const WaitCase c = GetParam();
  engine.setTimeScale(c.timeScale);
  if (c.startFrame == 0) {
    b().run(waiter(c.wait, "w"));
  } else {
    b().setEnabled(true);
    Rec::act("B:onFrame", [c](Rec& r) {
      if (r.object().engine().time().frame == c.startFrame) r.run(waiter(c.wait, "w"));
    });
  }
  std::string ended;
  for (int i = 0; i < 12; ++i) {
    engine.runFrame(0.25);
    for (auto& line : take())
      if (line.rfind("w:end@", 0) == 0) ended = line;
  }
  EXPECT_EQ(ended, "w:end@" + std::to_string(c.endFrame));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoutineWaits,
    ::testing::Values(WaitCase{"NextFrameBeforeFrames", engine::nextFrame(), 1, 0, 1},
                      WaitCase{"NextFrameFromAFrame", engine::nextFrame(), 1, 3, 4},
                      // Frames are 0.25 s: 0.5 falls on frame 2, 0.3 is first reached by frame 2.
                      WaitCase{"SecondsExactly", engine::waitSeconds(0.5), 1, 0, 2},
                      WaitCase{"SecondsBetweenFrames", engine::waitSeconds(0.3), 1, 0, 2},
                      WaitCase{"SecondsFromAFrame", engine::waitSeconds(0.25), 1, 2, 3},
                      // Never in the frame that started it, even when the moment has come.
                      WaitCase{"ZeroSecondsFromAFrame", engine::waitSeconds(0), 1, 2, 3},
                      WaitCase{"ZeroRealSecondsFromAFrame", engine::waitRealSeconds(0), 1, 2, 3},
                      // At half speed a frame of 0.25 s real is 0.125 s of game time.
                      WaitCase{"SecondsAtHalfSpeed", engine::waitSeconds(1), 0.5, 0, 8},
                      WaitCase{"RealSecondsAtHalfSpeed", engine::waitRealSeconds(1), 0.5, 0, 4},
                      WaitCase{"RealSecondsFrozen", engine::waitRealSeconds(0.5), 0, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calls, WalkStepsLandOnEverySecondFrame) {
  a().run(walk("a", 4));  // before any frame: the first step is now, at frame 0
  b().setEnabled(true);
  Rec::act("B:onSceneStart", [](Rec& r) { r.run(walk("b", 4)); });  // from frame 1
  Lines steps = take();
  for (int i = 0; i < 10; ++i) {
    engine.runFrame(1.0 / 60);
    for (auto& line : take())
      if (line.find('@') != std::string::npos) steps.push_back(line);
  }
  EXPECT_EQ(steps, (Lines{"a@0", "B:onEnable", "b@1", "a@2", "b@3", "a@4", "b@5", "a@6", "b@7"}));
}

TEST_F(Calls, RoutineStopsWhenItsObjectIsSwitchedOffOrDestroyed) {
  struct Case {
    const char* name;
    std::function<void(engine::Engine&)> stop;
  };
  const Case cases[] = {
      {"own object off", [](engine::Engine& e) { e.find("P/A")->setActive(false); }},
      {"parent off", [](engine::Engine& e) { e.find("P")->setActive(false); }},
      {"own object destroyed", [](engine::Engine& e) { e.find("P/A")->destroy(); }},
      {"parent destroyed", [](engine::Engine& e) { e.find("P")->destroy(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(
        R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Rec"}]}]},
                        {"name": "B", "components": [{"type": "Rec"}]}]})");
    frames(1);
    auto goneA = std::make_shared<bool>(false), goneB = std::make_shared<bool>(false);
    a().run(guardedTicker(goneA, "a"));
    b().run(guardedTicker(goneB, "b"));
    frames(1);
    take();
    c.stop(engine);
    EXPECT_TRUE(*goneA) << "the routine's frame is freed at once";
    EXPECT_FALSE(*goneB);
    take();
    frames(1);
    EXPECT_EQ(take(), (Lines{"B:onFrame", "b@" + frameNo()}));
    if (auto* self = engine.find("P/A")) {
      engine.find("P")->setActive(true);
      self->setActive(true);
      take();
      frames(1);
      EXPECT_EQ(take(), (Lines{"A:onFrame", "B:onFrame", "b@" + frameNo()}))
          << "stopped routines stay stopped";
    }
  }
}

Routine switchesItselfOff(engine::SceneObject* self, std::shared_ptr<bool> gone) {
  Sentinel s{gone};
  co_await engine::nextFrame();
  self->setActive(false);
  note("after switching off");
  co_await engine::nextFrame();
  note("never");
}

TEST_F(Calls, RoutineThatSwitchesItsOwnObjectOffRunsToItsNextWaitAndNoFurther) {
  auto gone = std::make_shared<bool>(false);
  a().run(switchesItselfOff(&a().object(), gone));
  EXPECT_EQ(perFrame(3), (std::vector<Lines>{{"after switching off"}, {}, {}}));
  EXPECT_TRUE(*gone);
}

TEST_F(Calls, RoutineStartedOnASwitchedOffObjectNeverResumes) {
  engine.find("P")->setActive(false);
  a().run(waiter(engine::nextFrame(), "r"));
  EXPECT_EQ(take(), (Lines{"r:begin"}));
  EXPECT_EQ(perFrame(2), (std::vector<Lines>{{}, {}}));
}

// ---------------------------------------------------------------- time scale and fixed steps

TEST_F(Calls, TimeScaleZeroFreezesGameTimeButNotRealTime) {
  RecModule module;
  engine.addModule(&module);
  engine.setTimeScale(0);
  a().later(&Rec::alpha, 0.1);
  a().run(waiter(engine::waitSeconds(0.1), "game"));
  a().run(waiter(engine::waitRealSeconds(0.1), "real"));
  b().run(ticker("tick"));
  take();
  auto withoutLateAndRender = [&](int n) {
    std::vector<Lines> out;
    for (auto& f : perFrame(n, 0.05)) {
      Lines kept;
      for (auto& l : f)
        if (l != "late" && l != "render") kept.push_back(l);
      out.push_back(kept);
    }
    return out;
  };
  EXPECT_EQ(withoutLateAndRender(4),
            (std::vector<Lines>{{"tick@1"}, {"real:end@2", "tick@2"}, {"tick@3"}, {"tick@4"}}));
  EXPECT_EQ(engine.time().time, 0);
  EXPECT_EQ(engine.time().deltaTime, 0);
  EXPECT_DOUBLE_EQ(engine.time().unscaledDeltaTime, 0.05);
  EXPECT_DOUBLE_EQ(engine.time().realtime, 0.2);
  EXPECT_EQ(engine.time().frame, 4u);

  // Thawed, game time goes on from where it stood: 0.1 s more is two frames away.
  engine.setTimeScale(1);
  EXPECT_EQ(withoutLateAndRender(2),
            (std::vector<Lines>{{"fixed", "fixed", "fixed", "tick@5"},
                                {"fixed", "fixed", "fixed", "A:alpha", "game:end@6", "tick@6"}}));
  EXPECT_DOUBLE_EQ(engine.time().time, 0.1);

  engine.setTimeScale(-2);  // a negative scale is a stop, not time running backwards
  EXPECT_EQ(engine.time().timeScale, 0);
  engine.removeModule(&module);
}

struct FixedCase {
  const char* name;
  double timeScale;
  std::vector<double> frames;
  std::vector<int> steps;  // fixed steps in each frame
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedSteps : public Calls, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, FollowGameTimeAtSixtyAStepWithAtMostEightAFrame) {
  RecModule module;
  engine.addModule(&module);
  engine.setTimeScale(GetParam().timeScale);
  std::vector<int> steps;
  for (double dt : GetParam().frames) {
    engine.runFrame(dt);
    int n = 0;
    for (auto& l : take()) n += l == "fixed";
    steps.push_back(n);
  }
  EXPECT_EQ(steps, GetParam().steps);
  engine.removeModule(&module);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedSteps,
    ::testing::Values(
        FixedCase{"OneAFrame", 1, {1.0 / 60, 1.0 / 60, 1.0 / 60}, {1, 1, 1}},
        FixedCase{"TwoAFrame", 1, {1.0 / 30, 1.0 / 30}, {2, 2}},
        FixedCase{"HalfAFrame", 1, {1.0 / 120, 1.0 / 120, 1.0 / 120, 1.0 / 120}, {0, 1, 0, 1}},
        FixedCase{"HalfSpeed", 0.5, {1.0 / 30, 1.0 / 30}, {1, 1}},
        // A stall runs eight steps and drops the rest instead of catching up.
        FixedCase{"Stall", 1, {1.0, 1.0 / 60, 0}, {8, 1, 0}},
        FixedCase{"Frozen", 0, {1.0, 1.0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coretest
