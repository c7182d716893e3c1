// Driver: the automation driver. One command a line in, exactly one JSON object a line out,
// always with "ok" and, when it is false, "error". A command it does not know or cannot carry out
// answers false and the driver goes on. The commands are the rows of one table (DriverCommands.h,
// with the ad commands of sdk/ads/AdsCommands.h); `help` lists them and README.md describes them.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/DriverCommands.h"

namespace app {

class App;

class Driver {
 public:
  explicit Driver(App& app);

  // Reads commands until end of input or `quit`. Returns the exit status (1 when a scene file
  // turned out to be bad while running).
  int run(std::istream& in, std::ostream& out);
  // Carries out one command line; never throws.
  nlohmann::json handle(const std::string& line);
  bool quitting() const { return quit_; }
  bool failed() const { return failed_; }

  // For the commands' handlers.
  App& app() { return app_; }
  const std::vector<DriverCommand>& commands() const { return commands_; }
  // Runs n frames (fewer when the game quits) and answers the time.
  nlohmann::json frames(long long n);
  // Runs frames for that span of real time and answers the time.
  nlohmann::json runFor(double realSeconds);
  // Ends the driver after this command's answer.
  void stop() { quit_ = true; }

 private:
  nlohmann::json timeAnswer();
  const DriverCommand* find(const std::string& name) const;

  App& app_;
  std::vector<DriverCommand> commands_;
  bool quit_ = false;
  bool failed_ = false;
};

}  // namespace app
