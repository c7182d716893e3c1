// README.md's table of the driver's commands is the players' and scripters' reference; the
// driver's own table, which `help` answers, is what runs. Both must name the same commands with
// the same argument forms, so a command added, renamed or given new arguments in one and not
// the other fails here with the difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "tests/scenarios/DriverProcess.h"

namespace {

using scenario::DriverProcess;
using scenario::json;

// A command with one of its argument forms as it is typed: "wait SECONDS", "scene".
using Forms = std::set<std::string>;

std::string squeezeSpaces(const std::string& s) {
  std::istringstream in(s);
  std::string out;
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The forms in the first column of the table under "## The automation driver": every `code`
// span there is one form; `\|` is how a | is written inside a table cell.
Forms readmeForms(const std::string& readme) {
  const std::size_t start = readme.find("\n## The automation driver\n");
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("\n## ", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  Forms forms;
  for (std::string row; std::getline(section, row);) {
    if (row.rfind("| `", 0) != 0) continue;  // the heading, the rule and the prose
    std::string cell;
    for (std::size_t i = 1; i < row.size() && !(row[i] == '|' && row[i - 1] != '\\'); ++i)
      cell += row[i];
    for (std::size_t open = cell.find('`'); open != std::string::npos;) {
      const std::size_t close = cell.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string form = cell.substr(open + 1, close - open - 1);
      for (std::size_t bar; (bar = form.find("\\|")) != std::string::npos;) form.erase(bar, 1);
      forms.insert(squeezeSpaces(form));
      open = cell.find('`', close + 1);
    }
  }
  return forms;
}

Forms helpForms(const json& commands) {
  Forms forms;
  for (const json& c : commands) {
    const std::string name = c.at("name");
    if (c.at("args").empty()) forms.insert(name);
    for (const json& args : c.at("args")) forms.insert(name + " " + args.get<std::string>());
  }
  return forms;
}

std::string missingFrom(const Forms& have, const Forms& other) {
  Forms missing;
  std::set_difference(have.begin(), have.end(), other.begin(), other.end(),
                      std::inserter(missing, missing.end()));
  std::string text;
  for (const std::string& f : missing) text += "    `" + f + "`\n";
  return text.empty() ? "    (none)\n" : text;
}

TEST(DriverCommands, HelpListsEachCommandOnceWithItsArgumentFormsAndALineOfHelp) {
  DriverProcess taxi;
  const json help = taxi.ok("help");
  ASSERT_TRUE(help["commands"].is_array()) << help;
  std::set<std::string> names;
  for (const json& c : help["commands"]) {
    SCOPED_TRACE(c.dump());
    ASSERT_TRUE(c["name"].is_string());
    EXPECT_TRUE(names.insert(c["name"].get<std::string>()).second) << "listed twice";
    ASSERT_TRUE(c["args"].is_array());
    for (const json& a : c["args"]) EXPECT_TRUE(a.is_string() && !a.get<std::string>().empty());
    ASSERT_TRUE(c["help"].is_string());
    EXPECT_FALSE(c["help"].get<std::string>().empty());
    EXPECT_EQ(c["help"].get<std::string>().find('\n'), std::string::npos);
  }
  for (const char* name : {"wait", "ads", "ad-showing", "help", "quit"})
    EXPECT_TRUE(names.count(name)) << name;
}

TEST(DriverCommands, ReadmeTableNamesTheDriversCommandsWithTheirArgumentForms) {
  std::ifstream file(TAXI_SOURCE_DIR "/README.md");
  ASSERT_TRUE(file) << TAXI_SOURCE_DIR "/README.md";
  std::stringstream readme;
  readme << file.rdbuf();
  const Forms documented = readmeForms(readme.str());
  ASSERT_FALSE(documented.empty()) << "no command table under \"## The automation driver\"";

  DriverProcess taxi;
  const Forms running = helpForms(taxi.ok("help").at("commands"));
  EXPECT_TRUE(documented == running)
      << "README.md's driver table and the driver's own differ.\n"
      << "  in README.md only:\n"
      << missingFrom(documented, running) << "  in the driver only:\n"
      << missingFrom(running, documented);
}

}  // namespace
