// DriverProcess: runs the real `taxi` executable for a whole-game scenario and talks to its
// automation driver: one command line out, one JSON answer line back.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace scenario {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Finished {
  int status = -1;    // the exit status; -1 for a signal, or a run the guard below had to stop
  bool hung = false;  // still running at the guard's limit, and killed
  std::string stdoutText;
  std::string stderrText;
};

// Runs taxi with the arguments to its end, with `input` on standard input. A run still going after
// `guardSeconds` is a hang: it is killed and reported as `hung`, so a test fails rather than
// waits for ever. The limit is far beyond any run's time and no test measures time by it.
inline Finished runTaxi(const std::vector<std::string>& args, const std::string& input = "",
                        int guardSeconds = 120) {
  const testsupport::TempFolder dir;
  const fs::path in = dir / "in", out = dir / "out", err = dir / "err";
  std::FILE* f = std::fopen(in.c_str(), "w");
  std::fputs(input.c_str(), f);
  std::fclose(f);
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0600),
              e = open(err.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(TAXI_EXE)};
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TAXI_EXE, argv.data());
    _exit(127);
  }
  int status = 0;
  bool hung = false;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited >= guardSeconds * 50) {
      hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(20000);
  }
  auto slurp = [](const fs::path& p) {
    std::string s;
    if (std::FILE* f = std::fopen(p.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
      std::fclose(f);
    }
    return s;
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, hung, slurp(out), slurp(err)};
}

class DriverProcess {
 public:
  // How the game runs: headless, or in its window on the display the test has.
  enum class Mode { headless, window };

  // Starts `taxi --headless --driver` with a fresh data folder and the extra arguments.
  explicit DriverProcess(std::vector<std::string> extra = {}, Mode mode = Mode::headless) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{TAXI_EXE, "--driver"};
    if (mode == Mode::headless) args.insert(args.begin() + 1, "--headless");
    if (std::find(extra.begin(), extra.end(), "--data-dir") == extra.end()) {
      args.push_back("--data-dir");
      args.push_back(dataDir_.path().string());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);  // the game's logs; the driver reports them through `platform`
      close(toChild[1]);
      close(fromChild[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TAXI_EXE, argv.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
  }
  ~DriverProcess() {
    if (pid_ > 0) {
      finish();
    }
  }

  json send(const std::string& command) {
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    std::string line;
    int c;
    while ((c = std::fgetc(out_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (line.empty()) throw std::runtime_error("no answer to '" + command + "'");
    return json::parse(line);
  }
  // Sends a command that must succeed and returns its answer.
  json ok(const std::string& command) {
    json a = send(command);
    if (!a.value("ok", false))
      throw std::runtime_error("'" + command + "' failed: " + a.value("error", std::string()));
    return a;
  }
  // Closes standard input and returns the exit status.
  int finish() {
    if (in_) std::fclose(in_);
    in_ = nullptr;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_) std::fclose(out_);
    out_ = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const fs::path& dataDir() const { return dataDir_.path(); }

 private:
  testsupport::TempFolder dataDir_;  // removed after the game has ended
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

}  // namespace scenario
