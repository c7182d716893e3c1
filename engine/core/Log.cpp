#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
namespace {

std::atomic<LogLevel> level{LogLevel::info};

spdlog::logger& debugLogger() {
  // Never destroyed: a guard in a destructor that runs at exit may still log. Not registered
  // with spdlog's registry, so it cannot clash with another logger's name. The sink has its own
  // mutex, so lines from several threads never interleave.
  static spdlog::logger* logger = [] {
    auto* l = new spdlog::logger("debug", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    l->set_pattern("[%l] %v");
    l->set_level(spdlog::level::debug);
    return l;
  }();
  return *logger;
}

// Source paths relative to the project root, which is where this file's own path ends in
// engine/core/Log.cpp: the compiler was handed absolute paths, and the root adds nothing.
std::string_view fromRoot(std::string_view file) {
  constexpr std::string_view self = __FILE__, tail = "engine/core/Log.cpp";
  constexpr std::string_view root =
      self.ends_with(tail) ? self.substr(0, self.size() - tail.size()) : std::string_view();
  if (!root.empty() && file.starts_with(root)) file.remove_prefix(root.size());
  return file;
}

bool isAnonymous(std::string_view part) {
  return part == "{anonymous}" || part == "(anonymous namespace)";
}

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

void setLogLevel(LogLevel l) { level.store(l, std::memory_order_relaxed); }
LogLevel logLevel() { return level.load(std::memory_order_relaxed); }
bool debugEnabled() { return logLevel() == LogLevel::debug; }

bool parseLogLevel(std::string_view text, LogLevel& out) {
  static constexpr std::array<std::pair<std::string_view, LogLevel>, 4> names{{
      {"debug", LogLevel::debug},
      {"info", LogLevel::info},
      {"warn", LogLevel::warn},
      {"error", LogLevel::error},
  }};
  for (const auto& [name, l] : names)
    if (text == name) {
      out = l;
      return true;
    }
  return false;
}

void logDebug(std::string_view line) noexcept {
  if (!debugEnabled()) return;
  try {
    debugLogger().debug("{}", line);
  } catch (...) {
    // A debug line is never worth a failure of its own.
  }
}

void logDropped(std::string_view where, std::string_view reason) noexcept {
  if (!debugEnabled()) return;
  try {
    std::string line = "dropped in ";
    line.append(where).append(": ").append(reason);
    logDebug(line);
  } catch (...) {
  }
}

void logDropped(const SourceLocation& at, std::string_view reason) noexcept {
  if (!debugEnabled()) return;
  try {
    const std::string where = operationName(at.function_name()) + " (" +
                              std::string(fromRoot(at.file_name())) + ":" +
                              std::to_string(at.line()) + ")";
    logDropped(where, reason);
  } catch (...) {
  }
}

std::string operationName(std::string_view raw) {
  // GCC adds the template arguments after the signature: "... [with T = int]".
  const std::string_view s = raw.substr(0, raw.find(" [with "));
  const std::string asGiven(raw);

  // Split the qualified name at "::" up to the parameter list. A space outside brackets ends the
  // return type, so whatever came before it is thrown away. Brackets are counted so that template
  // arguments and GCC's "{anonymous}" stay in one piece; the first '(' outside them opens the
  // parameters, and what follows (a lambda's "::<lambda()>", a coroutine's frame) is not read.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  int depth = 0;
  bool complete = false;
  for (std::size_t i = 0; i < s.size() && !complete; ++i) {
    const std::string_view rest = s.substr(i);
    constexpr std::string_view clangAnonymous = "(anonymous namespace)", op = "operator";
    if (depth == 0 && rest.starts_with(clangAnonymous)) {
      i += clangAnonymous.size() - 1;
      continue;
    }
    if (depth == 0 && rest.starts_with(op) && (i == 0 || !identifierChar(s[i - 1])) &&
        (rest.size() == op.size() || !identifierChar(rest[op.size()]))) {
      // The operator's symbol is part of its name: "operator()", "operator<", "operator bool".
      std::size_t open = i + op.size();
      if (s.substr(open).starts_with("()")) open += 2;
      open = s.find('(', open);
      if (open == std::string_view::npos) return asGiven;
      parts.push_back(s.substr(start, open - start));
      complete = true;
      break;
    }
    const char c = s[i];
    if (c == '<' || c == '{' || c == '[') {
      ++depth;
    } else if (c == '>' || c == '}' || c == ']' || c == ')') {
      if (depth == 0) return asGiven;
      --depth;
    } else if (c == '(') {
      if (depth > 0) {
        ++depth;
        continue;
      }
      parts.push_back(s.substr(start, i - start));
      complete = true;
    } else if (depth == 0 && c == ' ') {
      parts.clear();
      start = i + 1;
    } else if (depth == 0 && c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
      parts.push_back(s.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  if (!complete || parts.empty() || parts.back().empty()) return asGiven;

  // Whatever encloses an anonymous namespace is a namespace too.
  std::size_t first = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (isAnonymous(parts[i])) first = i + 1;
  if (first == parts.size()) return asGiven;

  auto bare = [](std::string_view name) {
    if (name.starts_with("operator")) return name;
    return name.substr(0, name.find('<'));  // "Box<T>" is Box
  };
  std::string out(bare(parts.back()));
  if (parts.size() - first >= 2) out = std::string(bare(parts[parts.size() - 2])) + "." + out;
  return out;
}

}  // namespace engine
