// DriverCommands: the automation driver's command table. A row is one command: its name, the
// argument forms it takes, one line of help and its handler. Driver::handle looks a line's first
// word up in the table, `help` answers the rows, and a scenario test holds README.md's table of
// commands to them. The ad commands are sdk/ads's own rows (AdsCommands.h), which the Driver adds.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/DriverWords.h"

namespace app {

class Driver;
struct DriverCommand;

// What a handler is given. It fills `answer` (the driver adds "ok") or refuses with fail().
struct CommandCall {
  Driver& driver;
  const Words& words;  // the name is words[0]
  const DriverCommand& command;
  nlohmann::json& answer;

  // Refuses a line of fewer than n words (the name included) with the command's usage.
  void need(std::size_t n) const;
};

struct DriverCommand {
  std::string name;
  std::vector<std::string> args;  // the argument forms it takes; none for a bare command
  std::string help;               // one line
  std::function<void(CommandCall&)> run;

  // "usage: NAME ARGS", each form of the command in turn.
  std::string usage() const;
};

// The driver's own commands, `help` and `quit` included, in the order `help` lists them.
std::vector<DriverCommand> driverCommands();

}  // namespace app
