/*
 * Carries out the driver's text commands on the running app, through a table that ties a command's
 * name, argument forms and help to the handler that does the work. Driver::handle splits a line
 * into words, finds the row by its first word and runs the handler with a CommandCall: the driver,
 * the words, the row and the answer to fill. Handlers check their words first, then act on the
 * app. One that returns has succeeded, and handle adds "ok" afterwards; fail() leaves the handler
 * at once, and whatever it had put in the answer is replaced by the error. What lasts between
 * commands lives in the app and the driver, not here.
 */
#include "app/DriverCommands.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/Driver.h"
#include "engine/core/Type.h"
#include "engine/platform/ClockText.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarController.h"
#include "sdk/analytics/Analytics.h"

namespace app {

using json = nlohmann::json;

// The count includes the command's own name, which is words[0]: need(2) asks for one argument,
// need(4) for three.
void CommandCall::need(std::size_t n) const {
  if (words.size() < n) fail(command.usage());
}

// Repeats the name before every form, so two forms A and B of a command n give "usage: n A, n B".
// A row without forms, such as scene, gives just "usage: scene".
std::string DriverCommand::usage() const {
  std::string text = "usage:";
  if (args.empty()) return text + " " + name;
  for (std::size_t i = 0; i < args.size(); ++i) text += (i ? ", " : " ") + name + " " + args[i];
  return text;
}

namespace {

// Does a button's bound argument match the word the driver was given?
bool argMatches(const json& bound, const std::string& word) {
  // A button bound without an argument matches an empty word alone.
  if (bound.is_null()) return word.empty();
  if (bound.is_string()) return bound.get<std::string>() == word;
  // The second half refuses other words: without it "no" would count as false and match a button
  // bound to false.
  if (bound.is_boolean())
    return (word == "true") == bound.get<bool>() && (word == "true" || word == "false");
  // Tested before is_number(), which is true of integers too. Whole numbers are so compared
  // exactly, not as doubles.
  if (bound.is_number_integer()) {
    long long v = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    // The whole word must be the number: "12x" parses as 12 but stops at the x, so it does not
    // match 12.
    return ec == std::errc() && p == word.data() + word.size() && v == bound.get<long long>();
  }
  if (bound.is_number()) {
    try {
      std::size_t used = 0;
      // stod fills `used` before the right side of && reads it. The values are compared, not the
      // spelling: "1.50" matches 1.5, while "1.5s" is refused because one character is left over.
      return std::stod(word, &used) == bound.get<double>() && used == word.size();
    } catch (...) {
      // stod throws on a word that is no number or is out of range. That is a plain mismatch here,
      // so the search goes on to the next button.
      return false;
    }
  }
  return false;
}

// The car being driven (CarController::active(): the player's car, else any live one).
engine::CarController& activeCar() {
  engine::CarController* car = engine::CarController::active();
  // fail() does not come back, so callers get a reference to a car that exists and need no check
  // of their own.
  if (!car) fail("no car is being driven in this scene");
  return *car;
}

engine::Engine& engineOf(CommandCall& c) { return c.driver.app().engine(); }

// Running frames.

void waitSeconds(CommandCall& c) {
  // Headless, the span is rounded up to whole frames: 0.05 s at a frame time of 0.02 s is 2.5
  // frames, so 3 are run. In the window, frames run until the engine's real time has moved on by
  // the span.
  c.need(2);
  // Replaces the whole answer, which loses nothing: handle sets "ok" after this returns.
  c.answer =
      c.driver.runFor(toSeconds(c.words[1], "wait", "SECONDS", c.driver.app().options().frameTime));
}

// May run fewer than N frames, when the game asks to quit or the window is closed; the answer is
// then still a success, with the time reached.
void runFrames(CommandCall& c) {
  c.need(2);
  c.answer = c.driver.frames(toFrameCount(c.words[1], "frames", "N"));
}

// The scene and its scripts.

void sceneName(CommandCall& c) { c.answer["scene"] = engineOf(c).sceneName(); }

void listButtons(CommandCall& c) {
  json list = json::array();
  for (auto* component : engineOf(c).findComponents("Button", true)) {
    // An unchecked cast: it relies on the search for "Button" giving engine::Button components and
    // nothing else.
    auto* b = static_cast<engine::Button*>(component);
    list.push_back({{"path", b->object().path()},
                    {"call", b->call},
                    {"arg", b->arg},
                    {"interactable", b->interactable}});
  }
  c.answer["buttons"] = list;
}

// Takes the first button that passes every test. If that one refuses the click the command fails,
// rather than trying the next match.
void pressButton(CommandCall& c) {
  c.need(2);
  const std::string op = c.words[1];
  const bool withArg = c.words.size() > 2;
  const std::string arg = c.words.rest(2);
  for (auto* component : engineOf(c).findComponents("Button", true)) {
    auto* b = static_cast<engine::Button*>(component);
    // A dot in the word means Class.operation and is compared with the full binding; without one,
    // the operation's name is enough, whatever class it belongs to.
    const bool named = op.find('.') != std::string::npos ? b->call == op : b->operationName() == op;
    if (!named || !b->interactable) continue;
    // With no argument given, the bound one is not looked at, so the first button of that
    // operation is taken whatever it passes.
    if (withArg && !argMatches(b->arg, arg)) continue;
    // Copied before the click, so that the error and the answer do not depend on the button after
    // its operation has run.
    const std::string path = b->object().path();
    if (!b->click()) fail("the button '" + path + "' did not take the click");
    c.answer["path"] = path;
    return;
  }
  fail("no active, interactable button is bound to " + op + (withArg ? " " + arg : ""));
}

// Checks go from the class to the operation, the live script and the argument, so the error names
// the first thing that is wrong and nothing runs until all four are good.
void callOperation(CommandCall& c) {
  c.need(3);
  const Words& w = c.words;
  const engine::TypeInfo* type = engine::types().find(w[1]);
  if (!type) fail("no class named " + w[1]);
  const engine::OpInfo* op = type->op(w[2]);
  if (!op) fail(w[1] + " has no operation " + w[2]);
  // With several active scripts of the class, the first one found gets the call and the others are
  // left alone.
  engine::Component* target = nullptr;
  for (auto* component : engineOf(c).findComponents(w[1], true)) {
    target = component;
    break;
  }
  if (!target) fail("no active " + w[1] + " in the scene");
  engine::OpArg arg;
  // fromWord converts the rest of the line to the kind of argument the operation declares, and
  // gives back an error text when it cannot.
  if (auto e = engine::OpArg::fromWord(w.rest(3), op->arg, arg))
    fail(w[1] + "." + w[2] + ": " + *e);
  try {
    op->invoke(*target, arg);
  } catch (const std::exception& e) {
    // Rethrown as a command error to name the operation; handle would otherwise answer with the
    // bare text of the exception.
    fail(w[1] + "." + w[2] + " failed: " + e.what());
  }
}

void readField(CommandCall& c) {
  c.need(3);
  const Words& w = c.words;
  const engine::TypeInfo* type = engine::types().find(w[1]);
  if (!type) fail("no class named " + w[1]);
  const engine::FieldInfo* f = type->field(w[2]);
  if (!f) fail(w[1] + " has no field " + w[2]);
  // A static field belongs to no object, so it is read with a null one and answers even when the
  // scene has no such script.
  if (f->isStatic) {
    c.answer["value"] = f->read(nullptr);
  } else {
    engine::Component* component = engineOf(c).findComponent(w[1]);
    if (!component) fail("no " + w[1] + " in the scene");
    c.answer["value"] = f->read(component);
  }
}

void describeObjectAt(CommandCall& c) {
  c.need(2);
  // The rest of the line, not one word, so a path may contain spaces.
  const std::string path = c.words.rest(1);
  engine::SceneObject* o = engineOf(c).find(path);
  if (!o) fail("no object at " + path);
  c.answer.update(engine::describeObject(o));
  const glm::vec3 p = o->transform().position();
  // Set after the merge, so this position stands even if the description has a key of that name.
  c.answer["position"] = {p.x, p.y, p.z};
}

void locateClass(CommandCall& c) {
  c.need(2);
  const std::string& name = c.words[1];
  // Tells a mistyped class, which is an error, from a known class that no active object carries,
  // which answers an empty list.
  if (!engine::types().find(name)) fail("no class named " + name);
  json objects = json::array();
  for (auto* component : engineOf(c).findComponents(name, true)) {
    const glm::vec3 p = component->object().transform().position();
    objects.push_back({{"path", component->object().path()}, {"position", {p.x, p.y, p.z}}});
  }
  c.answer["objects"] = objects;
}

void timeScale(CommandCall& c) { c.answer["timescale"] = engineOf(c).time().timeScale; }

// The saved state.

void getSaved(CommandCall& c) {
  c.need(2);
  // As stored, and without the wrong-type note a game read of the other type would leave.
  const engine::SavedState::Stored entry = c.driver.app().savedState().stored(c.words[1]);
  using Type = engine::SavedState::Stored::Type;
  // The four keys are present whatever the entry is; "type" is null when it is neither an integer
  // nor a text.
  c.answer["exists"] = entry.exists();
  c.answer["type"] = entry.type == Type::kInt    ? json("int")
                     : entry.type == Type::kText ? json("text")
                                                 : json(nullptr);
  c.answer["int"] = entry.intValue;
  c.answer["text"] = entry.text;
}

void setSavedInt(CommandCall& c) {
  c.need(3);
  if (!c.driver.app().savedState().setInt(c.words[1], toInt32(c.words[2], "set-int", "N")))
    fail("the write was not saved");
}

void setSavedText(CommandCall& c) {
  // Asks for the key alone: the text may be left out, and otherwise runs to the end of the line,
  // spaces included.
  c.need(2);
  if (!c.driver.app().savedState().setText(c.words[1], c.words.rest(2)))
    fail("the write was not saved");
}

// The device.

void setFocus(CommandCall& c) {
  c.need(2);
  const std::string& how = c.words[1];
  if (how != "lost" && how != "gained") fail("focus: lost or gained, not " + how);
  // Queued, not applied: the game learns of it when a frame runs, so follow it with frames or wait
  // before looking at the effect.
  engineOf(c).queueFocus(how == "gained");
}

void setNetwork(CommandCall& c) {
  c.need(2);
  engine::Reachability r;
  if (!engine::parseReachability(c.words[1], r))
    fail("network: none, mobile or wifi, not " + c.words[1]);
  c.driver.app().platform().setReachability(r);
}

void setClock(CommandCall& c) {
  c.need(2);
  auto& platform = c.driver.app().platform();
  // The text is local time, read with the offset in force now. Send utc-offset before clock when
  // both change, as App::openPlatform does, or the same text names another moment.
  auto moment = engine::parseClock(c.words[1], platform.utcOffsetMinutes());
  if (!moment) fail("clock: not a time like 2026-01-31T23:59:00: " + c.words[1]);
  platform.setClock(*moment);
}

void setUtcOffset(CommandCall& c) {
  c.need(2);
  auto minutes = engine::parseUtcOffset(c.words[1]);
  if (!minutes) fail("utc-offset: not an offset like +02:00: " + c.words[1]);
  c.driver.app().platform().setUtcOffsetMinutes(*minutes);
}

void describePlatform(CommandCall& c) {
  auto& p = c.driver.app().platform();
  c.answer["opened"] = p.openedURLs();
  c.answer["quitRequested"] = p.quitRequested();
  c.answer["screenNeverSleeps"] = p.screenNeverSleeps();
  c.answer["log"] = p.logLines();
  json vibrations = json::array();
  for (const auto& v : p.vibrations())
    vibrations.push_back({{"ms", v.ms}, {"strength", v.strength}});
  c.answer["vibrations"] = vibrations;
  // The notice that progress is not being saved belongs to the app, not the platform; it is
  // answered here along with the device's state.
  const auto& notice = c.driver.app().saveNotice();
  c.answer["notice"] = notice.given();
  c.answer["noticeShowing"] = notice.showing();
}

// What the game sent out.

void listEvents(CommandCall& c) { c.answer["events"] = sdk::Analytics::eventsThisRun(); }

void describeAudio(CommandCall& c) {
  auto& audio = c.driver.app().audio();
  json sources = json::array();
  for (auto* s : audio.sources())
    sources.push_back({{"path", s->object().path()},
                       {"plays", s->plays()},
                       {"playing", s->isPlaying()},
                       {"volume", s->volume},
                       {"pitch", s->pitch}});
  c.answer["paused"] = audio.paused();
  c.answer["sources"] = sources;
}

void takeScreenshot(CommandCall& c) {
  c.need(2);
  std::string error;
  // Fails in a headless run, which has no renderer to take the picture from.
  if (!c.driver.app().screenshot(c.words.rest(1), error)) fail("screenshot: " + error);
}

// The car.

void describeCar(CommandCall& c) {
  engine::CarController& car = activeCar();
  const glm::vec3 p = car.object().transform().position();
  c.answer["path"] = car.object().path();
  c.answer["position"] = {p.x, p.y, p.z};
  // Heading in degrees as teleport takes it: 0 along +Z, 90 along +X.
  const glm::vec3 f = car.object().transform().forward();
  // x comes first, which measures the angle from +Z. The result lies between -180 and 180, so
  // facing -X gives -90, not 270. The height of the forward vector is left out, so a slope does
  // not change the heading.
  c.answer["yaw"] = glm::degrees(std::atan2(f.x, f.z));
  c.answer["kinematic"] = car.kinematic();
  c.answer["speed"] = car.speedKmh();
}

void teleportCar(CommandCall& c) {
  c.need(4);
  const Words& w = c.words;
  const glm::vec3 p{toFloat(w[1], "teleport", "X"), toFloat(w[2], "teleport", "Y"),
                    toFloat(w[3], "teleport", "Z")};
  // Without YAW the car is turned to 0, along +Z; it does not keep its present heading.
  activeCar().teleport(p, w.size() > 4 ? toFloat(w[4], "teleport", "YAW") : 0.f);
}

void driveCar(CommandCall& c) {
  c.need(4);
  const Words& w = c.words;
  // The three values go to the car in one call, so a drive command replaces the whole input:
  // steering alone still needs THROTTLE and BRAKE given.
  activeCar().setDriverInput(toFloat(w[1], "drive", "THROTTLE", -1, 1),
                             toFloat(w[2], "drive", "STEER", -1, 1),
                             toFloat(w[3], "drive", "BRAKE", -1, 1));
}

void setAutopilot(CommandCall& c) {
  c.need(2);
  const std::string& how = c.words[1];
  if (how != "on" && how != "off") fail("autopilot: on or off, not " + how);
  engine::CarController& car = activeCar();
  // Drops the input left by an earlier drive before the autopilot takes over. Switching off sets
  // no input, so a drive command has to follow to steer the car.
  if (how == "on") car.clearDriverInput();
  car.setAutopilot(how == "on");
}

// The driver itself.

void listCommands(CommandCall& c) {
  json commands = json::array();
  // Goes through the driver's own list, which also holds the ad commands its constructor appended
  // to this table.
  for (const DriverCommand& row : c.driver.commands())
    commands.push_back({{"name", row.name}, {"args", row.args}, {"help", row.help}});
  c.answer["commands"] = commands;
}

// The driver's loop looks at the flag before it reads the next line, so this command still gets
// its answer.
void quitDriver(CommandCall& c) { c.driver.stop(); }

}  // namespace

// A new command needs a handler and a row here. The argument forms are text for usage and help and
// check nothing, so keep them in step with the handler's need(). Names must be unique: find()
// takes the first match, and these rows come before the ad commands.
std::vector<DriverCommand> driverCommands() {
  return {
      {"wait",
       {"SECONDS"},
       "runs frames for SECONDS of real time; answers scene, time, realtime",
       waitSeconds},
      {"frames", {"N"}, "runs N frames; answers scene, time, realtime", runFrames},
      {"scene", {}, "answers scene: the current scene's name", sceneName},
      {"buttons",
       {},
       "answers buttons: every active button's path, call, arg, interactable",
       listButtons},
      {"press",
       {"OPERATION [ARG]"},
       "clicks the first active, interactable button bound to that operation (or "
       "Class.operation) and argument; answers path",
       pressButton},
      {"call",
       {"CLASS OPERATION [ARG]"},
       "runs a declared operation on the live script of that class",
       callOperation},
      {"field", {"CLASS NAME"}, "answers value: a declared field (static ones too)", readField},
      {"object",
       {"PATH"},
       "answers the object at PATH as a reference, plus position",
       describeObjectAt},
      {"get", {"KEY"}, "answers exists, type, int, text of the saved entry as stored", getSaved},
      {"set-int", {"KEY N"}, "a set-up write of a saved integer", setSavedInt},
      {"set-text", {"KEY TEXT"}, "a set-up write of a saved text", setSavedText},
      {"focus", {"lost|gained"}, "the game loses or gains focus at the next frame", setFocus},
      {"network", {"none|mobile|wifi"}, "the device's network from now on", setNetwork},
      {"clock", {"2026-01-31T23:59:00"}, "sets the device's local clock", setClock},
      {"utc-offset",
       {"+HH:MM"},
       "sets the device's offset from UTC: +HH:MM, -HH:MM or Z",
       setUtcOffset},
      {"events", {}, "answers events: the analytics event names of this run, in order", listEvents},
      {"audio",
       {},
       "answers paused and sources: each source's path, plays, playing, volume, pitch",
       describeAudio},
      {"platform",
       {},
       "answers opened, quitRequested, screenNeverSleeps, log, vibrations, notice, noticeShowing",
       describePlatform},
      {"car", {}, "answers the active car's path, position, yaw, kinematic, speed", describeCar},
      {"teleport", {"X Y Z [YAW]"}, "moves the active car, at rest", teleportCar},
      {"drive",
       {"THROTTLE STEER BRAKE"},
       "sets the active car's driving input, each -1 to 1, until the next drive",
       driveCar},
      {"autopilot",
       {"on|off"},
       "hands the active car to the autopilot or takes it back",
       setAutopilot},
      {"screenshot", {"FILE"}, "window mode: writes a PNG of the frame", takeScreenshot},
      {"locate",
       {"CLASS"},
       "answers objects: active objects carrying that script, with path and position",
       locateClass},
      {"timescale", {}, "answers timescale", timeScale},
      {"help",
       {},
       "answers commands: every command's name, argument forms and line of help",
       listCommands},
      {"quit", {}, "ends the driver", quitDriver},
  };
}

}  // namespace app
