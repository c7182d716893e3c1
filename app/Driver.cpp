#include "app/Driver.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/App.h"
#include "engine/core/Type.h"
#include "engine/platform/ClockText.h"
#include "engine/ui/Widgets.h"
#include "engine/vehicle/CarController.h"
#include "sdk/ads/AdsCommands.h"
#include "sdk/analytics/Analytics.h"

namespace app {

using json = nlohmann::json;

namespace {

struct CommandError {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw CommandError{std::move(message)}; }

// Words of a command line; `rest(i)` is everything from word i on, spaces kept (texts).
struct Words {
  explicit Words(const std::string& line) : line(line) {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (i >= line.size()) break;
      std::size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      starts.push_back(i);
      words.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  std::size_t size() const { return words.size(); }
  const std::string& operator[](std::size_t i) const { return words.at(i); }
  std::string rest(std::size_t i) const {
    if (i >= words.size()) return {};
    std::string r = line.substr(starts[i]);
    while (!r.empty() && std::isspace(static_cast<unsigned char>(r.back()))) r.pop_back();
    return r;
  }
  void need(std::size_t n, const char* usage) const {
    if (words.size() < n) fail(std::string("usage: ") + usage);
  }

  std::string line;
  std::vector<std::string> words;
  std::vector<std::size_t> starts;
};

// Numbers on a command line. Each type has one checked parser that refuses what the type cannot
// hold: a position of 1e300 turns into an infinity and then NaN in the physics, and an
// overflowing frame count wraps around and runs nothing, so neither must get past the driver.

// The most frames one `frames` or `wait` runs: well within the loop's counter, and at the default
// frame time some 46 hours of game, far more than any scenario needs.
constexpr long long kMaxFrames = 10'000'000;

// A finite decimal number, the whole word ("nan", "inf" and overflowing exponents refused).
std::optional<double> finiteNumber(const std::string& w) {
  // from_chars takes no leading '+', which a hand-typed "+2.5" may well have.
  const char* first = w.data() + (w.size() > 1 && w[0] == '+' && w[1] != '-' ? 1 : 0);
  double v = 0;
  auto [p, ec] = std::from_chars(first, w.data() + w.size(), v);
  if (w.empty() || ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string rangeError(const char* cmd, const char* arg, const std::string& range,
                       const std::string& w) {
  return std::string(cmd) + ": " + arg + " must be " + range + ", not " + w;
}

float toFloat(const std::string& w, const char* cmd, const char* arg, float lo, float hi) {
  const auto v = finiteNumber(w);
  if (!v || *v < lo || *v > hi) {
    std::ostringstream range;
    range << "a number from " << lo << " to " << hi;
    fail(rangeError(cmd, arg, range.str(), w));
  }
  return static_cast<float>(*v);
}

float toFloat(const std::string& w, const char* cmd, const char* arg) {
  constexpr float big = std::numeric_limits<float>::max();
  return toFloat(w, cmd, arg, -big, big);
}

template <class Int>
Int toWhole(const std::string& w, const char* cmd, const char* arg, Int lo, Int hi) {
  Int v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (w.empty() || ec != std::errc() || p != w.data() + w.size() || v < lo || v > hi)
    fail(rangeError(cmd, arg,
                    "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), w));
  return v;
}

int32_t toInt32(const std::string& w, const char* cmd, const char* arg) {
  return toWhole<int32_t>(w, cmd, arg, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
}

long long toFrameCount(const std::string& w, const char* cmd, const char* arg) {
  return toWhole<long long>(w, cmd, arg, 0, kMaxFrames);
}

// Seconds to wait, refused when they would take more than kMaxFrames frames of `frameTime` (the
// headless frame; in the window it only bounds the span the same way).
double toSeconds(const std::string& w, const char* cmd, const char* arg, double frameTime) {
  const auto v = finiteNumber(w);
  if (!v || *v < 0 || std::ceil(*v / frameTime - 1e-9) > static_cast<double>(kMaxFrames)) {
    // Rounded down, so the figure shown is itself accepted.
    const double most = std::floor(static_cast<double>(kMaxFrames) * frameTime * 1000) / 1000;
    std::ostringstream range;
    range << std::setprecision(12) << "from 0 to " << most << " seconds (" << kMaxFrames
          << " frames)";
    fail(rangeError(cmd, arg, range.str(), w));
  }
  return *v;
}

// Does a button's bound argument match the word the driver was given?
bool argMatches(const json& bound, const std::string& word) {
  if (bound.is_null()) return word.empty();
  if (bound.is_string()) return bound.get<std::string>() == word;
  if (bound.is_boolean())
    return (word == "true") == bound.get<bool>() && (word == "true" || word == "false");
  if (bound.is_number_integer()) {
    long long v = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    return ec == std::errc() && p == word.data() + word.size() && v == bound.get<long long>();
  }
  if (bound.is_number()) {
    try {
      std::size_t used = 0;
      return std::stod(word, &used) == bound.get<double>() && used == word.size();
    } catch (...) {
      return false;
    }
  }
  return false;
}

// The car being driven (CarController::active(): the player's car, else any live one).
engine::CarController& activeCar() {
  engine::CarController* car = engine::CarController::active();
  if (!car) fail("no car is being driven in this scene");
  return *car;
}

// The answer as one line. Texts come from the command line, the saved state and the game's
// events, none of them promised to be UTF-8; the JSON writer would throw on such bytes, so they
// turn into U+FFFD here instead, the one place every answer goes through.
std::string answerText(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

int Driver::run(std::istream& in, std::ostream& out) {
  std::string line;
  while (!quit_ && std::getline(in, line)) {
    // A blank line gets its answer too ("empty command"): a caller waiting for one answer a line
    // would otherwise wait forever.
    out << answerText(handle(line)) << '\n' << std::flush;
    if (failed_) return 1;
  }
  return 0;
}

json Driver::frames(long long n) {
  for (long long i = 0; i < n && !app_.platform().quitRequested(); ++i)
    if (!app_.step()) {
      quit_ = true;  // the player closed the window
      break;
    }
  return timeAnswer();
}

json Driver::runFor(double seconds) {
  if (app_.options().headless) {
    // Whole frames: the first frame count whose real time reaches the span.
    return frames(static_cast<long long>(std::ceil(seconds / app_.options().frameTime - 1e-9)));
  }
  const double until = app_.engine().time().realtime + seconds;
  while (app_.engine().time().realtime + 1e-9 < until && !quit_ && !app_.platform().quitRequested())
    if (!app_.step()) quit_ = true;
  return timeAnswer();
}

json Driver::timeAnswer() {
  const auto& t = app_.engine().time();
  // Microseconds are plenty for a reader and hide the float dust of summed frame times.
  auto tidy = [](double s) { return std::round(s * 1e6) / 1e6; };
  return {
      {"scene", app_.engine().sceneName()}, {"time", tidy(t.time)}, {"realtime", tidy(t.realtime)}};
}

json Driver::handle(const std::string& line) {
  json answer = json::object();
  try {
    const Words w(line);
    if (w.size() == 0) fail("empty command");
    const std::string& cmd = w[0];
    engine::Engine& engine = app_.engine();

    if (auto ad = sdk::ads::runAdsCommand(app_.adsHost().ads(), w.words)) {
      if (!ad->ok) fail(ad->error);
      if (ad->source) answer["source"] = *ad->source;
    } else if (cmd == "wait") {
      w.need(2, "wait SECONDS");
      answer = runFor(toSeconds(w[1], "wait", "SECONDS", app_.options().frameTime));
    } else if (cmd == "frames") {
      w.need(2, "frames N");
      answer = frames(toFrameCount(w[1], "frames", "N"));
    } else if (cmd == "scene") {
      answer["scene"] = engine.sceneName();
    } else if (cmd == "buttons") {
      json list = json::array();
      for (auto* c : engine.findComponents("Button", true)) {
        auto* b = static_cast<engine::Button*>(c);
        list.push_back({{"path", b->object().path()},
                        {"call", b->call},
                        {"arg", b->arg},
                        {"interactable", b->interactable}});
      }
      answer["buttons"] = list;
    } else if (cmd == "press") {
      w.need(2, "press OPERATION [ARG]");
      const std::string op = w[1];
      const bool withArg = w.size() > 2;
      const std::string arg = w.rest(2);
      for (auto* c : engine.findComponents("Button", true)) {
        auto* b = static_cast<engine::Button*>(c);
        const bool named =
            op.find('.') != std::string::npos ? b->call == op : b->operationName() == op;
        if (!named || !b->interactable) continue;
        if (withArg && !argMatches(b->arg, arg)) continue;
        const std::string path = b->object().path();
        if (!b->click()) fail("the button '" + path + "' did not take the click");
        answer["path"] = path;
        break;
      }
      if (!answer.contains("path"))
        fail("no active, interactable button is bound to " + op + (withArg ? " " + arg : ""));
    } else if (cmd == "call") {
      w.need(3, "call CLASS OPERATION [ARG]");
      const engine::TypeInfo* type = engine::types().find(w[1]);
      if (!type) fail("no class named " + w[1]);
      const engine::OpInfo* op = type->op(w[2]);
      if (!op) fail(w[1] + " has no operation " + w[2]);
      engine::Component* target = nullptr;
      for (auto* c : engine.findComponents(w[1], true)) {
        target = c;
        break;
      }
      if (!target) fail("no active " + w[1] + " in the scene");
      engine::OpArg arg;
      if (auto e = engine::OpArg::fromWord(w.rest(3), op->arg, arg))
        fail(w[1] + "." + w[2] + ": " + *e);
      try {
        op->invoke(*target, arg);
      } catch (const std::exception& e) {
        fail(w[1] + "." + w[2] + " failed: " + e.what());
      }
    } else if (cmd == "field") {
      w.need(3, "field CLASS NAME");
      const engine::TypeInfo* type = engine::types().find(w[1]);
      if (!type) fail("no class named " + w[1]);
      const engine::FieldInfo* f = type->field(w[2]);
      if (!f) fail(w[1] + " has no field " + w[2]);
      if (f->isStatic) {
        answer["value"] = f->read(nullptr);
      } else {
        engine::Component* c = engine.findComponent(w[1]);
        if (!c) fail("no " + w[1] + " in the scene");
        answer["value"] = f->read(c);
      }
    } else if (cmd == "object") {
      w.need(2, "object PATH");
      const std::string path = w.rest(1);
      engine::SceneObject* o = engine.find(path);
      if (!o) fail("no object at " + path);
      answer.update(engine::describeObject(o));
      const glm::vec3 p = o->transform().position();
      answer["position"] = {p.x, p.y, p.z};
    } else if (cmd == "get") {
      w.need(2, "get KEY");
      // As stored, and without the wrong-type note a game read of the other type would leave.
      const engine::SavedState::Stored entry = app_.savedState().stored(w[1]);
      using Type = engine::SavedState::Stored::Type;
      answer["exists"] = entry.exists();
      answer["type"] = entry.type == Type::kInt    ? json("int")
                       : entry.type == Type::kText ? json("text")
                                                   : json(nullptr);
      answer["int"] = entry.intValue;
      answer["text"] = entry.text;
    } else if (cmd == "set-int") {
      w.need(3, "set-int KEY N");
      if (!app_.savedState().setInt(w[1], toInt32(w[2], "set-int", "N")))
        fail("the write was not saved");
    } else if (cmd == "set-text") {
      w.need(2, "set-text KEY TEXT");
      if (!app_.savedState().setText(w[1], w.rest(2))) fail("the write was not saved");
    } else if (cmd == "focus") {
      w.need(2, "focus lost|gained");
      if (w[1] != "lost" && w[1] != "gained") fail("focus: lost or gained, not " + w[1]);
      engine.queueFocus(w[1] == "gained");
    } else if (cmd == "network") {
      w.need(2, "network none|mobile|wifi");
      engine::Reachability r;
      if (!engine::parseReachability(w[1], r)) fail("network: none, mobile or wifi, not " + w[1]);
      app_.platform().setReachability(r);
    } else if (cmd == "clock") {
      w.need(2, "clock 2026-01-31T23:59:00");
      auto moment = engine::parseClock(w[1], app_.platform().utcOffsetMinutes());
      if (!moment) fail("clock: not a time like 2026-01-31T23:59:00: " + w[1]);
      app_.platform().setClock(*moment);
    } else if (cmd == "utc-offset") {
      w.need(2, "utc-offset +HH:MM");
      auto minutes = engine::parseUtcOffset(w[1]);
      if (!minutes) fail("utc-offset: not an offset like +02:00: " + w[1]);
      app_.platform().setUtcOffsetMinutes(*minutes);
    } else if (cmd == "events") {
      answer["events"] = sdk::Analytics::eventsThisRun();
    } else if (cmd == "audio") {
      json sources = json::array();
      for (auto* s : app_.audio().sources())
        sources.push_back(
            {{"path", s->object().path()}, {"plays", s->plays()}, {"volume", s->volume}});
      answer["paused"] = app_.audio().paused();
      answer["sources"] = sources;
    } else if (cmd == "platform") {
      auto& p = app_.platform();
      answer["opened"] = p.openedURLs();
      answer["quitRequested"] = p.quitRequested();
      answer["screenNeverSleeps"] = p.screenNeverSleeps();
      answer["log"] = p.logLines();
    } else if (cmd == "locate") {
      w.need(2, "locate CLASS");
      if (!engine::types().find(w[1])) fail("no class named " + w[1]);
      json objects = json::array();
      for (auto* c : engine.findComponents(w[1], true)) {
        const glm::vec3 p = c->object().transform().position();
        objects.push_back({{"path", c->object().path()}, {"position", {p.x, p.y, p.z}}});
      }
      answer["objects"] = objects;
    } else if (cmd == "timescale") {
      answer["timescale"] = engine.time().timeScale;
    } else if (cmd == "car") {
      engine::CarController& car = activeCar();
      const glm::vec3 p = car.object().transform().position();
      answer["path"] = car.object().path();
      answer["position"] = {p.x, p.y, p.z};
      // Heading in degrees as teleport takes it: 0 along +Z, 90 along +X.
      const glm::vec3 f = car.object().transform().forward();
      answer["yaw"] = glm::degrees(std::atan2(f.x, f.z));
      answer["kinematic"] = car.kinematic();
      answer["speed"] = car.speedKmh();
    } else if (cmd == "teleport") {
      w.need(4, "teleport X Y Z [YAW]");
      const glm::vec3 p{toFloat(w[1], "teleport", "X"), toFloat(w[2], "teleport", "Y"),
                        toFloat(w[3], "teleport", "Z")};
      activeCar().teleport(p, w.size() > 4 ? toFloat(w[4], "teleport", "YAW") : 0.f);
    } else if (cmd == "drive") {
      w.need(4, "drive THROTTLE STEER BRAKE");
      activeCar().setDriverInput(toFloat(w[1], "drive", "THROTTLE", -1, 1),
                                 toFloat(w[2], "drive", "STEER", -1, 1),
                                 toFloat(w[3], "drive", "BRAKE", -1, 1));
    } else if (cmd == "autopilot") {
      w.need(2, "autopilot on|off");
      if (w[1] != "on" && w[1] != "off") fail("autopilot: on or off, not " + w[1]);
      engine::CarController& car = activeCar();
      if (w[1] == "on") car.clearDriverInput();
      car.setAutopilot(w[1] == "on");
    } else if (cmd == "screenshot") {
      w.need(2, "screenshot FILE");
      std::string error;
      if (!app_.screenshot(w.rest(1), error)) fail("screenshot: " + error);
    } else if (cmd == "quit") {
      quit_ = true;
    } else {
      fail("unknown command '" + cmd + "'");
    }
    answer["ok"] = true;
  } catch (const CommandError& e) {
    answer = {{"ok", false}, {"error", e.message}};
  } catch (const SceneFault& e) {
    failed_ = true;
    answer = {{"ok", false}, {"error", e.message}};
  } catch (const std::exception& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  } catch (...) {
    answer = {{"ok", false}, {"error", "the command failed"}};
  }
  return answer;
}

}  // namespace app
