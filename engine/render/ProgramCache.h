// ProgramCache: the renderer's linked GL programs, kept on disk from one run to the next.
//
// The first GLSL compile of a process is the dearest GL call of the start: the driver readies its
// compiler then, before the splash can draw. A program handed back to the driver as its own binary
// (glProgramBinary: OpenGL 4.1 or ARB_get_program_binary, OpenGL ES 3.0) needs no compiler, so a
// start after the first one skips that. Each program is one file in the folder, named by a hash of
// the driver's name and version and the program's sources, and holding them in full: another
// driver, a driver update or a changed shader looks for another file, and a file of something else
// under the same name is never used. A file the driver refuses (it need not keep its binaries
// valid) or a broken one is compiled again and rewritten. Without a folder, or on a driver with no
// binary formats, every program is compiled, as before. Needs the GL context current.
//
// It is only a cache: whatever is found in the folder ends, at worst, in compiling from the sources
// and going on, with one log line. The folder is opened once, never through a link (a link in its
// place keeps nothing), and every file in it is opened relative to it, never through a link, never
// waiting (a FIFO), and only when it is a regular file of a sane size. A binary the driver takes is
// still held against the inputs and uniforms its sources declare (ProgramInterface.h): a binary of
// another program under a program's name is compiled again and rewritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/GlProgram.h"
#include "engine/render/ProgramFile.h"

namespace engine {

class ProgramCache {
 public:
  using Log = std::function<void(const std::string&)>;
  // Files go to `folder`, which the caller makes (the app: a private one in the data folder);
  // empty: nothing is kept. `log` hears of a folder that cannot be used or written to, once,
  // and of each file in it that cannot be used, a line each.
  explicit ProgramCache(std::filesystem::path folder = {}, Log log = {});
  ~ProgramCache();
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // No file larger than this is read: a program binary is some tens of KiB.
  static constexpr std::uint64_t kLargestFile = ProgramFile::kLargestFile;

  // The linked program of these sources for the current context, from the folder when the driver
  // takes the binary kept there, else compiled (and kept). 0, with the driver's log in `error`,
  // when the sources do not build.
  unsigned program(const char* vertexSource, const char* fragmentSource, std::string& error,
                   const char* header = glslHeader());

  // How the programs asked for came (tests).
  struct Counts {
    int loaded = 0;    // from the folder
    int compiled = 0;  // from the sources
    int written = 0;   // files written
  };
  const Counts& counts() const { return counts_; }

 private:
  std::string fileFor(const std::string& key) const;
  bool openFolder();
  // The program from the file, or 0; `fault` says why a file that was there could not be used.
  unsigned load(const std::string& name, const std::string& key, const char* vertexSource,
                const char* fragmentSource, std::string& fault);
  // Writes the file; `quiet`: a line about that file was already said.
  void keep(unsigned program, const std::string& name, const std::string& key, bool quiet);
  void say(const std::string& line) const;

  std::filesystem::path folder_;
  Log log_;
  int folderFd_ = -1;         // the folder, opened at the first program; -1: nothing is kept
  bool asked_ = false;        // the driver, at the first program
  std::vector<int> formats_;  // the binary formats it takes; none: every program compiles
  std::string driver_;        // its name and version, the first part of every key
  bool warned_ = false;       // about a folder that cannot be written
  Counts counts_;
};

}  // namespace engine
