// Failures a script runs into: references, arrays, guard(), and what the engine does with a
// failure that escapes a hook.
#include <functional>
#include <memory>

#include "engine/core/Array.h"
#include "engine/core/Log.h"
#include "tests/engine/core_support.h"
#include "tests/support/LogLevelScope.h"

namespace coretest {
namespace {

using engine::Array;
using engine::IndexOutOfRange;
using engine::MissingReference;
using engine::Ref;
using engine::SceneObject;
using testsupport::LogLevelScope;

// Works on the engine, platform log and Rec scripts that CoreTest provides; each test loads its
// own scene.
class Failures : public CoreTest {};

// Follows handles through four states: empty, alive, destroyed but still in memory, and freed.
// Using a handle through ->, * or get() throws in all of them but alive, while raw() and alive()
// can be asked at any time and tell the states apart.
TEST_F(Failures, RefsThrowMissingReferenceWhenEmptyOrDestroyed) {
  // Both of A's fields name B, yet peer becomes a handle to the object and buddy one to the Rec on
  // it. No object is called Gone, so C's peer stays empty and the load still succeeds.
  load(R"({"objects": [
    {"name": "A", "components": [{"type": "Rec", "fields": {"peer": "B", "buddy": "B"}}]},
    {"name": "B", "components": [{"type": "Rec"}]},
    {"name": "C", "components": [{"type": "Rec", "fields": {"peer": "Gone"}}]}
  ]})");
  Ref<SceneObject> empty;
  EXPECT_FALSE(empty.alive());
  EXPECT_FALSE(empty);
  EXPECT_THROW(empty->name, MissingReference);
  EXPECT_THROW(*empty, MissingReference);
  EXPECT_THROW(rec("C").peer.get(), MissingReference) << "a reference the scene could not make";

  Rec& a = rec("A");
  ASSERT_TRUE(a.peer.alive());
  EXPECT_EQ(a.peer->name, "B");
  EXPECT_EQ(&a.buddy->object(), a.peer.get());
  Ref<engine::Component> asComponent = a.buddy;  // a handle to a base class sees the same
  EXPECT_EQ(asComponent.raw(), static_cast<engine::Component*>(a.buddy.raw()));
  // Resetting empties raw() at once, unlike destroying the target, which leaves raw() set until
  // the frame ends.
  Ref<engine::Component> cleared = a.buddy;
  cleared.reset();
  EXPECT_EQ(cleared.raw(), nullptr);
  EXPECT_FALSE(cleared.alive());
  // Made before B is destroyed, so the later checks cover a child that goes only because its
  // parent does.
  Ref<SceneObject> child = engine.createObject("Child", engine.find("B")).ref();

  // Called outside a frame, so B is dead from here on, but its memory stays until the next
  // runFrame ends. The raw() check that follows depends on no frame running in between.
  engine.find("B")->destroy();
  // Destroyed but not yet freed (the frame is not over): still a failure, not a stale read.
  EXPECT_NE(a.peer.raw(), nullptr);
  EXPECT_FALSE(a.peer.alive());
  EXPECT_THROW(a.peer->name, MissingReference);
  EXPECT_THROW(a.buddy->number, MissingReference);
  EXPECT_THROW(asComponent.get(), MissingReference);
  EXPECT_THROW(child.get(), MissingReference) << "children go with their parent";
  EXPECT_EQ(engine.find("B"), nullptr);

  engine.runFrame(0.25);  // the memory goes at the end of the frame
  EXPECT_EQ(a.peer.raw(), nullptr);
  EXPECT_EQ(asComponent.raw(), nullptr) << "a converted handle lets go with the original";
  EXPECT_EQ(child.raw(), nullptr);
  EXPECT_THROW(a.peer->name, MissingReference);
  EXPECT_THROW(a.buddy.get(), MissingReference);
}

// The message names the type the reference is to, so a dropped failure's debug line says what
// the scene lacks.
TEST_F(Failures, ARefsFailureNamesWhatItRefersTo) {
  load(R"({"objects": [{"name": "A", "components": [{"type": "Rec", "fields": {"peer": "B",
                                                                             "buddy": "B"}}]},
                       {"name": "B", "components": [{"type": "Rec"}]}]})");
  Rec& a = rec("A");
  // No frame runs after this, so the handles still hold B when the cases use them. That is the
  // state in which the message speaks of a destroyed object and can give its name.
  engine.find("B")->destroy();
  struct Case {
    const char* name;
    std::function<void()> use;
    std::string message;
  };
  // The lambdas capture the reference a and run inside this loop, so the scene must not be
  // reloaded before it ends.
  for (const Case& c : {
           Case{"empty object", [] { (void)Ref<SceneObject>()->name; },
                "missing reference to SceneObject"},
           Case{"empty script", [] { (void)Ref<Rec>()->number; }, "missing reference to Rec"},
           Case{"destroyed object", [&] { (void)a.peer->name; },
                "reference to a destroyed SceneObject 'B'"},
           Case{"destroyed script", [&] { (void)a.buddy->number; }, "reference to a destroyed Rec"},
       }) {
    // Caught by hand because EXPECT_THROW checks the type only, and here the text matters.
    // ADD_FAILURE marks a case that throws nothing, which would otherwise pass unnoticed.
    try {
      c.use();
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const MissingReference& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
  // Without namespaces, whatever the spelling.
  EXPECT_EQ(engine::shortTypeName<const engine::SceneObject>(), "SceneObject");
  // Namespaces go inside template arguments too, not just at the front of the name.
  EXPECT_EQ(engine::shortTypeName<Array<engine::SceneObject>>(), "Array<SceneObject>");
  EXPECT_EQ(engine::shortTypeName<const volatile Rec>(), "Rec");
  EXPECT_EQ(engine::shortTypeName<int>(), "int");
}

// require<T>: the component itself, also through a base class, or a failure naming the object by
// its path and the type it lacks.
TEST_F(Failures, RequireGivesTheComponentOrNamesWhatTheObjectLacks) {
  load(R"({"objects": [{"name": "Car", "components": [{"type": "Rec", "fields": {"number": 7}}],
                        "children": [{"name": "Body"}]}]})");
  SceneObject& car = *engine.find("Car");
  EXPECT_EQ(car.require<Rec>().number, 7);
  // Asking for the base class must find the same Rec; its address is converted to Script* for the
  // comparison.
  EXPECT_EQ(&car.require<engine::Script>(), &rec("Car"));
  try {
    (void)car.find("Body")->require<Rec>();
    ADD_FAILURE() << "no failure";
  } catch (const MissingReference& e) {
    EXPECT_STREQ(e.what(), "'Car/Body' has no Rec");
  }
}

TEST(CoreArrays, IndexOutsideTheArrayThrows) {
  Array<int> three{10, 20, 30};
  const Array<int> none;
  EXPECT_EQ(three[0], 10);
  EXPECT_EQ(three[2], 30);
  // -1 and 3 lie just outside the valid 0 to 2. The low 32 bits of 1 << 40 and of its negative are
  // all zero, so an index cut down to 32 bits before the check would become 0 and wrongly give 10.
  for (long long bad : {-1LL, 3LL, 1LL << 40, -(1LL << 40)}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(three[bad], IndexOutOfRange);
  }
  EXPECT_THROW(none[0], IndexOutOfRange);
  try {
    three[5];
  } catch (const IndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "index 5 outside an array of 3");
  }
}

// guard() answers true when the body ran to its end and false when a failure was dropped. A
// handler, if given, gets the failure's what() text, or "unknown failure" for something thrown
// that is no exception class, such as 42.
TEST(CoreGuard, DropsFailuresAndSaysSo) {
  int after = 0;
  EXPECT_TRUE(engine::guard([&] { ++after; }));
  EXPECT_FALSE(engine::guard([] { Ref<SceneObject>()->name; }));
  EXPECT_FALSE(engine::guard([] { Array<int>()[0]; }));
  EXPECT_FALSE(engine::guard([] { throw 42; }));
  std::string seen;
  EXPECT_FALSE(engine::guard([] { Array<int>{1}[1]; }, [&](const std::string& m) { seen = m; }));
  EXPECT_EQ(seen, "index 1 outside an array of 1");
  EXPECT_FALSE(engine::guard([] { throw 42; }, [&](const std::string& m) { seen = m; }));
  EXPECT_EQ(seen, "unknown failure");
  // A handler that fails itself is dropped too.
  EXPECT_FALSE(engine::guard([] { throw 42; }, [](const std::string&) { throw 43; }));
  // Only the first guard's body touches the counter, so 1 means that body ran exactly once.
  EXPECT_EQ(after, 1);
}

// A script-like class whose operations run under guard(), as the game's do.
struct Dashboard {
  Ref<SceneObject> needle;  // never set
  std::string told;
  unsigned line = 0;  // where the last guard was called from
  bool tick() {
    // Notes where the guard call below starts, which is the place the debug line reports. The two
    // statements must stay directly one under the other: anything put between them, even a
    // comment, makes the DroppedFailures cases at debug level fail.
    line = __LINE__ + 1;
    return engine::guard([&] { (void)needle->name; });
  }
  bool tickAndTell() {
    line = __LINE__ + 1;
    return engine::guard([] { throw 42; }, [&](const std::string& m) { told = m; });
  }
};

// An '@' in the expected text stands for the file and line of the guard call. The test fills it
// in, as the place is known only after the Dashboard has run.
struct DropCase {
  const char* name;
  engine::LogLevel level;
  bool withHandler;
  std::string line;  // what reaches standard error; empty: nothing
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DroppedFailures : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedFailures, LeaveADebugLineOnlyWhenDebugIsOn) {
  const DropCase& c = GetParam();
  // Must be in force before the guard runs, since the level decides whether the line is written at
  // all.
  LogLevelScope level(c.level);
  Dashboard d;
  ::testing::internal::CaptureStderr();
  // The answer is false at every level: the level changes what is printed, not what guard()
  // returns.
  EXPECT_FALSE(c.withHandler ? d.tickAndTell() : d.tick());
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::string expected = c.line;
  const std::string at = "tests/engine/core_failures.cpp:" + std::to_string(d.line);
  // For the debug cases "(@)" becomes the path, a colon and the value of d.line. An expected text
  // that is empty has no '@' and stays empty, so the comparison below then demands silence.
  if (const auto p = expected.find('@'); p != std::string::npos) expected.replace(p, 1, at);
  EXPECT_EQ(err, expected);
  if (c.withHandler) {
    EXPECT_EQ(d.told, "unknown failure") << "the handler still hears of it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DroppedFailures,
    ::testing::Values(
        DropCase{"MissingReferenceAtDebug", engine::LogLevel::debug, false,
                 "[debug] dropped in Dashboard.tick (@): missing reference to SceneObject\n"},
        DropCase{"UnknownFailureWithAHandlerAtDebug", engine::LogLevel::debug, true,
                 "[debug] dropped in Dashboard.tickAndTell (@): unknown failure\n"},
        DropCase{"AtInfo", engine::LogLevel::info, false, ""},
        DropCase{"WithAHandlerAtInfo", engine::LogLevel::info, true, ""},
        DropCase{"AtError", engine::LogLevel::error, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Failures, ADroppedFailureStaysOutOfThePlatformLog) {
  // At debug level the dropped failure does leave a line, and the standard error check below
  // proves it. Without that, an empty platform log would show nothing about where the line goes.
  LogLevelScope level(engine::LogLevel::debug);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Dashboard().tick());
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(platform.lines.empty()) << ::testing::PrintToString(platform.lines);
}

// The "Class.operation" a dropped failure is reported under, from the function names GCC (and,
// for the odd case, Clang) give a guard's caller.
TEST(CoreGuard, NamesTheOperationFromTheCallersFunctionName) {
  struct Case {
    const char* raw;
    const char* name;
  };
  // The expected name is the last class and the operation joined by a dot, without return type,
  // parameters, template arguments or lambda suffixes. A function outside a class gives its bare
  // name, as settle and main do, and text that cannot be read as a function name comes back
  // unchanged.
  for (const Case c : {
           // Only this entry spells out its type: the loop takes the list's element type from it,
           // and the entries in plain braces follow suit.
           Case{"void game::soundManager::onClickButton()", "soundManager.onClickButton"},
           {"game::soundManager::onClickButton()::<lambda()>", "soundManager.onClickButton"},
           {"game::Ads_Manager::startGiveReward()::<lambda()>::<lambda()>",
            "Ads_Manager.startGiveReward"},
           {"std::vector<int> game::Garage::pick(T, const std::string&) const [with T = int; "
            "std::string = std::__cxx11::basic_string<char>]",
            "Garage.pick"},
           {"void game::Box<T>::put(T) [with T = std::pair<int, int>]", "Box.put"},
           {"std::function<void()> game::Menu::make()", "Menu.make"},
           {"void game::Ads_Manager::giveReward(game::Ads_Manager::giveReward()::"
            "_ZN4game11Ads_Manager10giveRewardEv.Frame*)",
            "Ads_Manager.giveReward"},
           {"game::soundManager::soundManager()", "soundManager.soundManager"},
           {"bool game::Fare::operator==(const game::Fare&) const", "Fare.operator=="},
           {"void game::Fare::operator()(int)", "Fare.operator()"},
           {"game::Fare::operator bool() const", "Fare.operator bool"},
           {"void game::{anonymous}::settle()", "settle"},
           {"void game::{anonymous}::Meter::run()", "Meter.run"},
           {"void game::(anonymous namespace)::Meter::run()", "Meter.run"},
           {"int main()", "main"},
           {"not a function name", "not a function name"},
           {"void broken)(", "void broken)("},
           {"", ""},
       }) {
    EXPECT_EQ(engine::operationName(c.raw), c.name) << c.raw;
  }
}

// Throws MissingReference the first time it runs, nothing after.
std::function<void(Rec&)> failOnce() {
  // Shared because std::function copies what it holds: every copy of the action must see the same
  // flag, or each could fail once on its own.
  auto fired = std::make_shared<bool>(false);
  return [fired](Rec& r) {
    // The flag is set before the throwing line, since nothing after the throw would run. From the
    // second call on the action returns here.
    if (*fired) return;
    *fired = true;
    (void)r.peer->name;  // never set: a missing reference
  };
}

// The wait comes first, so the failure happens when the engine resumes the routine in a later
// frame and not inside run().
engine::Routine failsAfterAWait(bool nonStandard) {
  co_await engine::nextFrame();
  if (nonStandard) throw 42;
  (void)Ref<SceneObject>()->name;
}

engine::Routine failsAtOnce() {
  (void)Ref<SceneObject>()->name;
  // Never reached, but it makes this function a coroutine. Without it the failure would escape
  // from the plain call, before run() had a routine to start.
  co_await engine::nextFrame();
}

// A case fails in one of two ways: actOn makes a hook or call of A throw, or trigger starts
// something that throws by itself. DelayedCall needs both, the action to fail and the trigger to
// schedule it; onFocus likewise needs the event queued.
struct HookCase {
  const char* name;
  const char* actOn;                                   // "A:hook" that fails once, or null
  std::function<void(engine::Engine&, Rec&)> trigger;  // after the load
  std::string logged;
};
void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class HookFailures : public CoreTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HookFailures, AreLoggedOnceAndTheEngineGoesOn) {
  const HookCase& c = GetParam();
  // Registered before the load, because onCreate and onEnable already run while the scene is
  // loading.
  if (c.actOn) Rec::act(c.actOn, failOnce());
  load(R"({"objects": [{"name": "A", "components": [{"type": "Rec"}]},
                       {"name": "B", "components": [{"type": "Rec"}]}]})");
  if (c.trigger) c.trigger(engine, rec("A"));
  // Enough frames for the delayed call and the waiting routine to fail, with the engine still
  // having to carry on afterwards.
  frames(4);
  const Lines errors = platform.errors();
  // Asserted, not just expected, because errors[0] is read next. Exactly one also rules out the
  // same failure being logged twice on its way out.
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], c.logged);
  // Both scripts went on with every frame, the failing one included.
  int a = 0, b = 0;
  // Each comparison adds 0 or 1. The lines written during the load are still in this list, but
  // only onFrame lines count, so each script must reach 4, one per frame.
  for (auto& l : take()) {
    a += l == "A:onFrame";
    b += l == "B:onFrame";
  }
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);
}

// Hooks are logged by class and hook name, while a delayed call is logged as such, without the
// name of the operation. A posted call belongs to no script, so its line carries [main] and no
// object.
INSTANTIATE_TEST_SUITE_P(
    Table, HookFailures,
    ::testing::Values(
        HookCase{"onCreate", "A:onCreate", nullptr,
                 "error: [script] Rec.onCreate on 'A': missing reference to SceneObject"},
        HookCase{"onEnable", "A:onEnable", nullptr,
                 "error: [script] Rec.onEnable on 'A': missing reference to SceneObject"},
        HookCase{"onSceneStart", "A:onSceneStart", nullptr,
                 "error: [script] Rec.onSceneStart on 'A': missing reference to SceneObject"},
        HookCase{"onFrame", "A:onFrame", nullptr,
                 "error: [script] Rec.onFrame on 'A': missing reference to SceneObject"},
        HookCase{"onFocus", "A:onFocus", [](engine::Engine& e, Rec&) { e.queueFocus(false); },
                 "error: [script] Rec.onFocus on 'A': missing reference to SceneObject"},
        HookCase{"DelayedCall", "A:alpha",
                 [](engine::Engine&, Rec& a) { a.later(&Rec::alpha, 0.5); },
                 "error: [script] Rec.delayed call on 'A': missing reference to SceneObject"},
        HookCase{"RoutineAfterAWait", nullptr,
                 [](engine::Engine&, Rec& a) { a.run(failsAfterAWait(false)); },
                 "error: [script] routine of Rec on 'A': missing reference to SceneObject"},
        HookCase{"RoutineNonStandard", nullptr,
                 [](engine::Engine&, Rec& a) { a.run(failsAfterAWait(true)); },
                 "error: [script] routine of Rec on 'A': unknown failure"},
        HookCase{"RoutineBeforeItsFirstWait", nullptr,
                 [](engine::Engine&, Rec& a) { a.run(failsAtOnce()); },
                 "error: [script] routine of Rec on 'A' failed before its first wait: missing "
                 "reference to SceneObject"},
        HookCase{
            "PostedCall", nullptr,
            [](engine::Engine& e, Rec&) { e.postToMain([] { (void)Ref<SceneObject>()->name; }); },
            "error: [main] posted call failed: missing reference to SceneObject"},
        HookCase{"PostedCallNonStandard", nullptr,
                 [](engine::Engine& e, Rec&) { e.postToMain([] { throw 42; }); },
                 "error: [main] posted call failed: unknown failure"}),
    [](const auto& info) { return std::string(info.param.name); });

// Destroying an object from its own hook switches it off at once but frees it only at the end of
// the frame, so the rest of the hook can still run.
TEST_F(Failures, AHookThatDestroysItsOwnObjectEndsItsCallsCleanly) {
  Rec::act("A:onFrame", [](Rec& r) {
    // Scheduled before the destruction and due at once, yet A:alpha is missing from the expected
    // lines: the call dies with its object.
    r.later(&Rec::alpha, 0);
    r.object().destroy();
    note("after destroy");
  });
  load(R"({"objects": [{"name": "A", "components": [{"type": "Rec"}]},
                       {"name": "B", "components": [{"type": "Rec"}]}]})");
  // Drops what the load wrote, so the list below starts with the first frame.
  take();
  frames(2);
  // A:onDisable stands before "after destroy" because destroy() runs that hook inside the call. B
  // still gets its turn in the same frame, and the last B:onFrame is the whole second frame.
  EXPECT_EQ(take(), (Lines{"A:onSceneStart", "B:onSceneStart", "A:onFrame", "A:onDisable",
                           "after destroy", "B:onFrame", "B:onFrame"}));
  EXPECT_TRUE(platform.errors().empty());
}

}  // namespace
}  // namespace coretest
