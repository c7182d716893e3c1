#include "app/Driver.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "app/App.h"
#include "sdk/ads/AdsCommands.h"

namespace app {

using json = nlohmann::json;

namespace {

// An ad command of sdk/ads as a row of the driver's table: the sdk carries it out on the local
// stand-ins, the driver turns its answer into the line it prints.
DriverCommand adsRow(const sdk::ads::AdsCommand& ad) {
  auto run = [carry = ad.run](CommandCall& c) {
    const sdk::ads::AdsCommandAnswer a = carry(c.driver.app().adsHost().ads(), c.words.words);
    if (!a.ok) fail(a.error);
    if (a.source) c.answer["source"] = *a.source;
  };
  return {ad.name, ad.args, ad.help, run};
}

// The answer as one line. Texts come from the command line, the saved state and the game's
// events, none of them promised to be UTF-8; the JSON writer would throw on such bytes, so they
// turn into U+FFFD here instead, the one place every answer goes through.
std::string answerText(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Driver::Driver(App& app) : app_(app), commands_(driverCommands()) {
  for (const sdk::ads::AdsCommand& ad : sdk::ads::adsCommands()) commands_.push_back(adsRow(ad));
}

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

const DriverCommand* Driver::find(const std::string& name) const {
  for (const DriverCommand& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

json Driver::handle(const std::string& line) {
  json answer = json::object();
  try {
    const Words w(line);
    if (w.size() == 0) fail("empty command");
    const DriverCommand* command = find(w[0]);
    if (!command) fail("unknown command '" + w[0] + "'");
    CommandCall call{*this, w, *command, answer};
    command->run(call);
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
