// Driver: the automation driver. One command a line in, exactly one JSON object a line out,
// always with "ok" and, when it is false, "error". A command it does not know or cannot carry out
// answers false and the driver goes on. The command set is listed in README.md.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

namespace app {

class App;

class Driver {
 public:
  explicit Driver(App& app) : app_(app) {}

  // Reads commands until end of input or `quit`. Returns the exit status (1 when a scene file
  // turned out to be bad while running).
  int run(std::istream& in, std::ostream& out);
  // Carries out one command line; never throws.
  nlohmann::json handle(const std::string& line);
  bool quitting() const { return quit_; }
  bool failed() const { return failed_; }

 private:
  nlohmann::json frames(long long n);
  nlohmann::json runFor(double realSeconds);
  nlohmann::json timeAnswer();

  App& app_;
  bool quit_ = false;
  bool failed_ = false;
};

}  // namespace app
