/*
 * Keeps a process-wide journal of lines and funnels the hooks and operations of a recording script
 * through one function, which writes a line and then runs the action filed under that same text.
 * The journal and the action table are statics that outlive a single test, so the fixture's
 * constructor empties both before a test body runs. Tests then file actions, load a scene, run
 * frames and take the lines.
 */
#include "tests/engine/core_support.h"

#include <nlohmann/json.hpp>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Describe.h"
#include "engine/core/Type.h"
#include "engine/ui/UiTypes.h"

namespace coretest {

namespace {
Lines& journal() {
  static Lines lines;
  return lines;
}
}  // namespace

void note(const std::string& line) { journal().push_back(line); }

Lines take() {
  Lines out;
  out.swap(journal());
  return out;
}

TAXI_DESCRIBE(Rec) {
  d.field("note", &Rec::note);
  d.field("peer", &Rec::peer);
  d.field("buddy", &Rec::buddy);
  d.field("number", &Rec::number);
  d.op("alpha", &Rec::alpha);
  d.op("pick", &Rec::pick);
}

std::map<std::string, std::function<void(Rec&)>>& Rec::actions() {
  static std::map<std::string, std::function<void(Rec&)>> map;
  return map;
}

void Rec::act(const std::string& nameHook, std::function<void(Rec&)> fn) {
  actions()[nameHook] = std::move(fn);
}

void Rec::clearActions() { actions().clear(); }

void Rec::hook(const char* name) {
  // The line doubles as the lookup key: an object named "A" in onFrame gives "A:onFrame", so
  // objects that share a name share its action.
  const std::string line = object().name + ":" + name;
  // Qualified because the string field note hides the free function here.
  coretest::note(line);
  auto it = actions().find(line);
  if (it != actions().end()) {
    auto fn = it->second;  // the action may replace itself
    fn(*this);
  }
}

void Rec::onCreate() {
  // Copied before the hook, whose action may change note.
  noteAtCreate = note;
  hook("onCreate");
}
void Rec::onSceneStart() { hook("onSceneStart"); }
void Rec::onEnable() { hook("onEnable"); }
void Rec::onDisable() { hook("onDisable"); }
void Rec::onFrame() { hook("onFrame"); }
void Rec::onFocus(bool) { hook("onFocus"); }
void Rec::alpha() { hook("alpha"); }
void Rec::beta() { hook("beta"); }
void Rec::gamma() { hook("gamma"); }
void Rec::pick(int n) {
  // Set first, so an action on "pick" already sees the new number.
  number = n;
  hook("pick");
}

engine::Routine ticker(std::string label) {
  for (;;) {
    note(label + "@" + std::to_string(engine::Engine::current().time().frame));
    co_await engine::nextFrame();
  }
}

Lines CapturePlatform::errors() const {
  Lines out;
  for (auto& l : lines)
    if (l.rfind("error: ", 0) == 0) out.push_back(l);
  return out;
}

std::filesystem::path fixtures() {
  // Two parents up from tests/engine/core_support.cpp is tests, whatever folder the file itself
  // sits in below it.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "scenes";
}

engine::SceneDesc sceneFrom(const std::string& text, const std::string& file) {
  return engine::parseScene(nlohmann::json::parse(text), file);
}

CoreTest::CoreTest() {
  engine::types().add<Rec>();
  engine::registerCoreTypes();
  engine::registerUiTypes();
  engine::registerAudioTypes();
  engine::registerAnimTypes();
  Rec::clearActions();
  take();
}

// Runs before the engine member is destroyed, so a hook called during teardown finds no action
// that could reach into the finished test's locals.
CoreTest::~CoreTest() { Rec::clearActions(); }

Rec& CoreTest::rec(const std::string& path) {
  auto* o = engine.find(path);
  if (!o) throw std::runtime_error("no object " + path);
  auto* r = o->getComponent<Rec>();
  if (!r) throw std::runtime_error("no Rec on " + path);
  return *r;
}

}  // namespace coretest
