// ProgramFile: the on-disk form of one kept GL program, read and written without GL.
//
// A file: the tag, then the key (what the binary was built from: the driver's vendor, renderer,
// version and GLSL version strings, then the GLSL header and both sources in full, so that nothing
// but an equal key ever matches), then the driver's binary format and the binary, each with its
// size in front (native byte order: a file never leaves the machine that wrote it). Kept apart
// from ProgramCache so that the reading of whatever lies in the folder can be tested, and
// fuzzed, with no GL context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct ProgramFile {
  std::string key;
  std::uint32_t format = 0;
  std::string binary;

  // No file larger than this is read: a program binary is some tens of KiB.
  static constexpr std::uint64_t kLargestFile = 4u << 20;

  // The file's bytes.
  std::string encode() const;
  // The parts of a file's bytes; nullopt, with the reason in `fault`, when they are not a whole
  // program file.
  static std::optional<ProgramFile> decode(std::string_view bytes, std::string& fault);
  // Reads `name` in the folder `folderFd` (never through a link, never waiting, only a regular
  // file of at most kLargestFile bytes) and decodes it. nullopt with an empty `fault` when there
  // is no such file, else with the reason it cannot be used.
  static std::optional<ProgramFile> read(const std::string& name, int folderFd, std::string& fault);
};

}  // namespace engine
