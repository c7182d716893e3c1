// taxi: the game. See README.md for the flags and the automation driver's commands.
#include <cstdio>
#include <iostream>

#include "app/App.h"
#include "app/Driver.h"
#include "app/autopilot/Session.h"
#include "engine/core/Log.h"

// Turns the flags into options, opens the game and hands it to the driver, the autopilot or its
// own loop, whose result becomes the exit status.
int main(int argc, char** argv) {
  app::Options options;
  const auto parsed = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options);
  if (parsed.outcome == app::ParseResult::Outcome::exit) {
    std::fprintf(parsed.status == 0 ? stdout : stderr, "%s\n", parsed.message.c_str());
    return parsed.status;
  }
  engine::setLogLevel(options.logLevel);

  // Declared outside the try, so the game outlives the driver or session that holds a reference to
  // it.
  app::App game(options);
  std::string message;
  if (int status = game.open(message); status != 0) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return status;
  }
  try {
    // Tested before the autopilot, so the driver wins when both options are set.
    if (options.driver) {
      app::Driver driver(game);
      return driver.run(std::cin, std::cout);
    }
    if (options.autopilot) {
      app::autopilot::Session session(game, std::cout, std::cerr);
      return session.run();
    }
    return game.run();
  } catch (const app::SceneFault& fault) {
    std::fprintf(stderr, "%s\n", fault.message.c_str());
    return 1;
  }
}
